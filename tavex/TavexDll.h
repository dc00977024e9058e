// Everything the settings library offers, in one include: the utility
// layer it speaks (String and friends), the log printer, the settings items
// and the services.
#pragma once

#include "Platform.h"
#include "TavexExport.h"
#include "Utilkit.h"
#include "ConsoleTrace.h"

#include "CCondition.h"
#include "C1TavexDataCondition.h"
#include "CAndCondition.h"
#include "COrCondition.h"
#include "CIntValueCondition.h"
#include "CNonNullCondition.h"
#include "CStringLengthCondition.h"
#include "TavexData.h"
#include "TavexDataTemplate.h"
#include "TavexDataNumeric.h"
#include "TavexDataChoice.h"
#include "TavexDataText.h"
#include "TavexDataResult.h"
#include "TavexDataStorage.h"
#include "TavexDataList.h"

#include "Tavex.h"
#include "TavexCommandLine.h"
#include "TavexHeap.h"
#include "TavexIni.h"
#include "TavexLang.h"
#include "TavexProfile.h"

#include "TavexDialogLayout.h"
#ifdef _WIN32
#include "TavexDialog.h"
#endif
