// Marks the functions that d3dref9.dll exports; empty when the codec is compiled into a
// program directly (the fuzz targets do that, so that their coverage reaches it).
#pragma once

#if defined(KESMAR_SURFACE_STATIC)
#define KESMAR_SURFACE_API
#elif defined(_WIN32)
#if defined(KESMAR_SURFACE_BUILD)
#define KESMAR_SURFACE_API __declspec(dllexport)
#else
#define KESMAR_SURFACE_API __declspec(dllimport)
#endif
#else
#define KESMAR_SURFACE_API __attribute__((visibility("default")))
#endif
