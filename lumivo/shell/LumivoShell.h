// The plug-in's identity as the component system knows it: the class of
// its context-menu handler, its type library and the handler's key name.
#pragma once

#ifdef _WIN32

#include <windows.h>

// {8353D879-8E6D-4ED3-BAC7-9B010BC39DD7}
extern const CLSID CLSID_LumivoMenu;
// {6CEA0ADB-BB97-41D1-90A3-62ACF6ECEB81}
extern const GUID LIBID_LUMIVOLib;

#define LUMIVO_CLSID_TEXT "{8353D879-8E6D-4ED3-BAC7-9B010BC39DD7}"
#define LUMIVO_LIBID_TEXT "{6CEA0ADB-BB97-41D1-90A3-62ACF6ECEB81}"
// The handler's key under shellex\ContextMenuHandlers.
#define LUMIVO_HANDLER_KEY "LumivoMenu"

#endif  // _WIN32
