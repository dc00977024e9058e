// The plug-in as the file manager's component system knows it: the class
// of its context-menu handler, its type library, the handler's key name,
// the product title, and the module-wide state every menu shares (the
// object count, the menu helpers' data, the menu bitmaps).
#pragma once

#ifdef _WIN32

#include <windows.h>

#include "MenuHelpers.h"

// {8353D879-8E6D-4ED3-BAC7-9B010BC39DD7}
extern const CLSID CLSID_LumivoMenu;
// {6CEA0ADB-BB97-41D1-90A3-62ACF6ECEB81}
extern const GUID LIBID_LUMIVOLib;

#define LUMIVO_CLSID_TEXT "{8353D879-8E6D-4ED3-BAC7-9B010BC39DD7}"
// The class of the file manager's first-level menu entry (IExplorerCommand).
// {7FE92FB1-2066-40C2-957C-FA2B4292772F}
extern const CLSID CLSID_LumivoExplorerCommand;
#define LUMIVO_EXPLORER_COMMAND_CLSID_TEXT "{7FE92FB1-2066-40C2-957C-FA2B4292772F}"
#define LUMIVO_LIBID_TEXT "{6CEA0ADB-BB97-41D1-90A3-62ACF6ECEB81}"
// The handler's key under shellex\ContextMenuHandlers.
#define LUMIVO_HANDLER_KEY "LumivoMenu"

// The product title: menu text, window titles and log text.
#define LUMIVO_HOST_NAME "www.vantoro.fr"
#define LUMIVO_PRODUCT_TITLE "Vantoro v1.3.0.5 - " LUMIVO_HOST_NAME
// The product's name alone: the first-level menu entry's text.
#define LUMIVO_PRODUCT_NAME "Vantoro"
// The maker's name (the home page's menu row) and home page.
#define LUMIVO_MAKER_NAME "Vantoro"
#define LUMIVO_HOME_PAGE "https://" LUMIVO_HOST_NAME "/"

// The sub-menu's title record (2, 0, 0, the product title), for the
// module's whole life.
extern SHOWMENU2ITEM LumivoTitleItem;
// The menu helpers' data for the title record; null until the module has
// started.
extern MENUWINDOWUSERDATA* LumivoMenuUserData;

// The module's start at its first use (the first class object asked for,
// or one of its command-line entry points), once per process whatever the
// thread: the start trace, the menu helpers' data, the menu bitmaps, the
// settings, the console when ShowConsole is on, then the log line.
void LumivoModuleStart();
// The module's end at unload, when it was started: traces, the helpers'
// data, the bitmaps and the settings freed, the console it opened freed.
void LumivoModuleStop();

// The live CLumivoMenu objects and class factories.
void LumivoObjectCreated();
void LumivoObjectDestroyed();
LONG LumivoObjectCount();

// The reference count of a COM object of the module serving these
// interfaces (one AddRef and Release for all of them), counted among the
// module's objects for its life; it goes with its last reference.
template <class... TInterfaces>
class LumivoComObject : public TInterfaces... {
 public:
  LumivoComObject() { LumivoObjectCreated(); }
  virtual ~LumivoComObject() { LumivoObjectDestroyed(); }
  LumivoComObject(const LumivoComObject&) = delete;
  LumivoComObject& operator=(const LumivoComObject&) = delete;

  STDMETHODIMP_(ULONG) AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&m_lRef));
  }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG lRef = InterlockedDecrement(&m_lRef);
    if (lRef == 0) delete this;
    return static_cast<ULONG>(lRef);
  }

 private:
  LONG m_lRef = 0;
};

// A menu bitmap of the module's resources (loaded once at the start), or
// null.
HBITMAP LumivoMenuBitmap(int iResource);

#endif  // _WIN32
