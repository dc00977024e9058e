// The window helpers on real windows (Windows only).
#ifdef _WIN32

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "TestSupport.h"
#include "Utilkit.h"

namespace {

// Registration and creation must use the same name, or CreateWindowExA finds no class and returns
// null.
const char kClassName[] = "UtilkitHelpersTestWindow";

// A plain top-level (or child) window, destroyed with the object.
class Window {
 public:
  Window(int x, int y, int width, int height, HWND parent = nullptr,
         DWORD style = WS_OVERLAPPEDWINDOW) {
    // The static initialiser runs once per process, since registering the same class name again
    // would fail. A failed registration shows later as a null handle.
    static const ATOM registered = [] {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = DefWindowProcA;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = kClassName;
      return RegisterClassA(&wc);
    }();
    (void)registered;
    // The default style lacks WS_VISIBLE, so nothing appears on screen. The parent argument makes
    // an owner for an overlapped window, but a real parent for WS_CHILD, where x and y then count
    // from the parent's client area.
    m_handle = CreateWindowExA(0, kClassName, "", style, x, y, width, height, parent, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  }
  ~Window() {
    // Destroying a parent also destroys its children and owned windows. Declaring the parent first
    // keeps the order right, as locals are destroyed in reverse.
    if (m_handle) DestroyWindow(m_handle);
  }
  // A copy would destroy the same handle a second time.
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  HWND handle() const { return m_handle; }

 private:
  HWND m_handle = nullptr;
};

// Turns a rectangle into text, so that one comparison covers four edges and a failure prints them.
// Four 32-bit numbers of at most 11 characters, 7 marks and the terminator make 52 bytes, which
// fit in 64.
std::string Show(const RECT& r) {
  char text[64];
  std::snprintf(text, sizeof text, "(%ld,%ld)-(%ld,%ld)", long(r.left), long(r.top), long(r.right),
                long(r.bottom));
  return text;
}

// Integer division drops a half, which is why comparisons of centres allow a difference of 1.
POINT Centre(const RECT& r) { return Point((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

// Gives the primary monitor's area without the taskbar, in screen coordinates.
RECT WorkArea() {
  RECT work = Rect(0, 0, 0, 0);
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

TEST(WindowHelpers, GetWindowTextReadsTheWholeText) {
  Window window(10, 10, 300, 200);
  ASSERT_NE(window.handle(), nullptr) << GetLastError();
  for (std::size_t length :
       {std::size_t(0), std::size_t(1), std::size_t(2000), std::size_t(100000)}) {
    std::string text(length, '\0');
    // Cycling letters, unlike one repeated letter, can reveal a piece copied to the wrong place.
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
    ASSERT_TRUE(SetWindowTextA(window.handle(), text.c_str()));
    String read = GetWindowTextA(window.handle());
    EXPECT_EQ(read.size(), length);
    // A plain truth check keeps a failure from printing up to 100000 characters; the length is
    // enough to identify the case.
    EXPECT_TRUE(read == text) << "length " << length;
  }
  SetWindowTextA(window.handle(), "\xE9t\xE9");  // ANSI text unchanged
  EXPECT_EQ(GetWindowTextA(window.handle()), "\xE9t\xE9");
  // The Win32 form stays usable next to ours.
  char buffer[8];
  // The three-argument call picks the system function, whose count of 3 leaves out the terminator.
  EXPECT_EQ(GetWindowTextA(window.handle(), buffer, sizeof buffer), 3);

  EXPECT_EQ(GetWindowTextA(static_cast<HWND>(nullptr)), "");
  HWND gone = nullptr;
  {
    // The inner scope destroys the window while its old handle value lives on in gone.
    Window temporary(0, 0, 100, 100);
    gone = temporary.handle();
    SetWindowTextA(gone, "soon gone");
  }
  EXPECT_EQ(GetWindowTextA(gone), "");
}

TEST(WindowHelpers, RectAndSizeInScreenCoordinates) {
  Window window(0, 0, 100, 100);
  ASSERT_NE(window.handle(), nullptr);
  ASSERT_TRUE(MoveWindow(window.handle(), 100, 50, 300, 200, FALSE));
  RECT rect = GetWindowRect(window.handle());
  // MoveWindow takes a width and height, the rectangle holds edges: 100 + 300 = 400 and 50 + 200 =
  // 250.
  EXPECT_EQ(Show(rect), Show(Rect(100, 50, 400, 250)));
  SIZE size = GetWindowSize(window.handle());
  EXPECT_EQ(size.cx, 300);
  EXPECT_EQ(size.cy, 200);

  // A child window's rectangle is in screen coordinates too.
  Window child(20, 30, 40, 50, window.handle(), WS_CHILD);
  ASSERT_NE(child.handle(), nullptr);
  RECT client = GetWindowRect(child.handle());
  POINT origin = Point(0, 0);
  // Maps the client area's corner to the screen. The child sits at (20,30) and measures 40 by 50,
  // so its far corner is 60 and 80 from there.
  ClientToScreen(window.handle(), &origin);
  EXPECT_EQ(Show(client), Show(Rect(origin.x + 20, origin.y + 30, origin.x + 60, origin.y + 80)));

  EXPECT_EQ(Show(GetWindowRect(static_cast<HWND>(nullptr))), Show(Rect(0, 0, 0, 0)));
  SIZE none = GetWindowSize(static_cast<HWND>(nullptr));
  EXPECT_EQ(none.cx, 0);
  EXPECT_EQ(none.cy, 0);
}

TEST(WindowHelpers, CenterWindowOnParentAndOnScreen) {
  Window parent(200, 100, 600, 400);
  Window window(0, 0, 200, 100, parent.handle());  // owned top-level window
  ASSERT_NE(parent.handle(), nullptr);
  ASSERT_NE(window.handle(), nullptr);

  CenterWindow(window.handle(), parent.handle());
  // The parent spans 200 to 800 and 100 to 500, so its centre is (500,300). Half of 200 by 100 on
  // each side gives 400 to 600 and 250 to 350.
  EXPECT_EQ(Show(GetWindowRect(window.handle())), Show(Rect(400, 250, 600, 350)));

  CenterWindow(window.handle(), nullptr);
  RECT work = WorkArea();
  RECT placed = GetWindowRect(window.handle());
  EXPECT_NEAR(Centre(placed).x, Centre(work).x, 1) << Show(placed) << " in " << Show(work);
  EXPECT_NEAR(Centre(placed).y, Centre(work).y, 1) << Show(placed) << " in " << Show(work);
  EXPECT_EQ(GetWindowSize(window.handle()).cx, 200);  // size kept
  EXPECT_EQ(GetWindowSize(window.handle()).cy, 100);

  // A parent hanging over the bottom right corner: the window stays inside.
  ASSERT_TRUE(MoveWindow(parent.handle(), work.right - 100, work.bottom - 100, 300, 300, FALSE));
  // The parent's centre now lies 50 beyond the corner both ways. Plain centring would put the
  // window's edges 150 past the right and 100 past the bottom, so it has to be pushed back to the
  // work area's edges.
  CenterWindow(window.handle(), parent.handle());
  placed = GetWindowRect(window.handle());
  EXPECT_EQ(placed.right, work.right) << Show(placed);
  EXPECT_EQ(placed.bottom, work.bottom) << Show(placed);

  // A child is centred on its parent through the parent's client coordinates.
  ASSERT_TRUE(MoveWindow(parent.handle(), 100, 100, 500, 400, FALSE));
  Window child(0, 0, 100, 50, parent.handle(), WS_CHILD);
  ASSERT_NE(child.handle(), nullptr);
  CenterWindow(child.handle(), parent.handle());
  // The centre is that of the parent's outer rectangle, title bar and borders included, not of its
  // client area.
  RECT outer = GetWindowRect(parent.handle());
  placed = GetWindowRect(child.handle());
  EXPECT_NEAR(Centre(placed).x, Centre(outer).x, 1) << Show(placed) << " in " << Show(outer);
  EXPECT_NEAR(Centre(placed).y, Centre(outer).y, 1) << Show(placed) << " in " << Show(outer);

  CenterWindow(nullptr, parent.handle());  // nothing to do, no crash
}

TEST(WindowHelpers, UseComctl60FollowsTheActivationContext) {
  // A library loaded earlier would spoil the "not loaded yet" checks, so its state decides which
  // branch runs.
  const bool loadedBefore = GetModuleHandleA("comctl32.dll") != nullptr;
  if (!loadedBefore) {
    EXPECT_EQ(UseComctl60(), 0) << "no common controls loaded yet";
  }

  if (!loadedBefore) {
    // Version 6 through a manifest, as a program or module declares it.
    testsupport::TempDir dir;
    // The manifest goes to disk because CreateActCtxA is given a path to read it from.
    const std::string manifest = dir.file("v6.manifest");
    ASSERT_TRUE(testsupport::WriteBytes(
        manifest,
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">"
        "<dependency><dependentAssembly><assemblyIdentity type=\"win32\" "
        "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\" "
        "processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>"
        "</dependentAssembly></dependency></assembly>\r\n"));
    ACTCTXA request = {};
    request.cbSize = sizeof request;
    request.lpSource = manifest.c_str();
    HANDLE context = CreateActCtxA(&request);
    ASSERT_NE(context, INVALID_HANDLE_VALUE) << GetLastError();
    ULONG_PTR cookie = 0;
    // From here to the deactivation, this thread's lookups of comctl32.dll by name lead to the
    // version 6 library.
    ASSERT_TRUE(ActivateActCtx(context, &cookie));
    EXPECT_EQ(UseComctl60(), 0) << "not loaded in this context yet";
    ASSERT_NE(LoadLibraryA("comctl32.dll"), nullptr);
    EXPECT_NE(UseComctl60(), 0);
    DeactivateActCtx(0, cookie);
    ReleaseActCtx(context);
  } else {
    std::printf("comctl32 was loaded before the test: the version 6 case is not checked\n");
  }

  // Without a manifest the process gets the older common controls.
  ASSERT_NE(LoadLibraryA("comctl32.dll"), nullptr);
  // The version 6 library was not freed, but outside its context the name leads to the older one,
  // so the answer is 0 again.
  EXPECT_EQ(UseComctl60(), 0);
}

TEST(WindowHelpers, OwnerDrawnItemsOnlyBeforeVista) {
  // RtlGetVersion is fetched at run time from ntdll and gives the real system version, whereas
  // GetVersionEx depends on what the program's manifest declares.
  typedef LONG(WINAPI * RtlGetVersionFn)(OSVERSIONINFOW*);
  auto getVersion = reinterpret_cast<RtlGetVersionFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlGetVersion")));
  ASSERT_NE(getVersion, nullptr);
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof version;
  ASSERT_EQ(getVersion(&version), 0);
  // Vista is version 6.0, so owner drawing is expected for major version 5 and not for 6 or 10.
  EXPECT_EQ(UseOwnerDrawItems() != 0, version.dwMajorVersion < 6)
      << version.dwMajorVersion << "." << version.dwMinorVersion;
}

}  // namespace

#endif  // _WIN32
