// WMF and EMF drawn by the system (Windows only): an enhanced metafile
// played into a bitmap at its frame's size at 96 DPI, a Windows metafile
// (placeable or plain) turned into one first. Read only.
#pragma once

#include "ImageFormatCodecs.h"

namespace cximage {

#ifdef _WIN32
extern const FormatCodec kMetafileCodec;
#endif

}  // namespace cximage
