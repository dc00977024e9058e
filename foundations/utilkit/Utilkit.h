// The utility layer in one include: String and its letter case, the
// tokenizer, the log file writer, the geometry builders and, on Windows,
// the window helpers.
#pragma once

#include "CParser.h"
#include "CaseFold.h"
#include "Geometry.h"
#include "Log.h"
#include "UtilkitString.h"
#include "WindowHelpers.h"
