// Marks what the settings library exports: classes, their members and the
// free functions. Nothing to do in the static (non-Windows) build.
#pragma once

#if !defined(_WIN32)
#define TAVEX_API
#elif defined(TAVEX_BUILDING_DLL)
#define TAVEX_API __declspec(dllexport)
#else
#define TAVEX_API __declspec(dllimport)
#endif
