// The module's start-up and end: the instance handle saved at load, the
// settings built then and destroyed at unload.
#pragma once

#include "Platform.h"

#ifdef _WIN32
// The plug-in's own module; null until the module is loaded.
extern HINSTANCE LumivoInstance;
#endif
