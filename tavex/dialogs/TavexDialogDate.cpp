// The date picker kind: the item's broken-down time both ways.
#include "Platform.h"
// The system's control headers need the windows.h that Platform.h includes.
#include <commctrl.h>

#include "ConsoleTrace.h"
#include "TavexDataText.h"
#include "TavexDialogKinds.h"

TavexControlDate::TavexControlDate(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext)
    : TavexControl(lpTavexData, lpContext) {
  m_lpszClassName = DATETIMEPICK_CLASSA;
  m_dwStyle = DTS_LONGDATEFORMAT;
}

bool TavexControlDate::DataToControl() {
  TavexDataDate* lpDate = dynamic_cast<TavexDataDate*>(m_lpTavexData);
  CHECK_RETURN(lpDate, false);
  SYSTEMTIME stTime = lpDate->ToSystemTime();
  SendMessageA(m_hWndControl, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&stTime));
  return true;
}

bool TavexControlDate::ControlToData() {
  TavexDataDate* lpDate = dynamic_cast<TavexDataDate*>(m_lpTavexData);
  CHECK_RETURN(lpDate, false);
  SYSTEMTIME stTime;
  ZeroMemory(&stTime, sizeof stTime);
  SendMessageA(m_hWndControl, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&stTime));
  lpDate->FromSystemTime(stTime);
  return true;
}
