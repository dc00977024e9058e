// The hot-key kind: the virtual key in the low byte, the modifiers in the
// next one, both ways.
#include "Platform.h"
// The system's control headers need the windows.h that Platform.h includes.
#include <commctrl.h>

#include "ConsoleTrace.h"
#include "TavexDataNumeric.h"
#include "TavexDialogKinds.h"

TavexControlHotKey::TavexControlHotKey(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext)
    : TavexControl(lpTavexData, lpContext) {
  m_lpszClassName = HOTKEY_CLASSA;
}

bool TavexControlHotKey::DataToControl() {
  TavexDataHotKey* lpHotKey = dynamic_cast<TavexDataHotKey*>(m_lpTavexData);
  CHECK_RETURN(lpHotKey, false);
  SendMessageA(m_hWndControl, HKM_SETHOTKEY, static_cast<WPARAM>(lpHotKey->Get()), 0);
  return true;
}

bool TavexControlHotKey::ControlToData() {
  TavexDataHotKey* lpHotKey = dynamic_cast<TavexDataHotKey*>(m_lpTavexData);
  CHECK_RETURN(lpHotKey, false);
  int iValue = static_cast<int>(SendMessageA(m_hWndControl, HKM_GETHOTKEY, 0, 0) & 0xFFFF);
  lpHotKey->Set(iValue);
  return true;
}
