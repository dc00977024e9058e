// Settings from the command line: "-code=value" resets the item with that
// code (found anywhere in the tree, ignoring case, as TavexGet does) and
// sets it from the value's text form; "-code" alone sets a boolean item to
// true and resets any other item. Arguments not starting with "-" are
// ignored. And the list of the options a tree accepts.
#pragma once

#include "TavexDataStorage.h"
#include "TavexExport.h"

// Applies argv[1] to argv[argc - 1] in order; argv[0] is skipped. The first
// "=" of each option is overwritten by a zero. True when every option named
// an item and every value was accepted. An option without an item (an
// empty code included) makes the result false and the others still apply;
// a refused value or a null entry is logged and stops at once, the options
// before it staying applied. Fewer than two arguments parse nothing (true);
// a null storage, or a null argv with arguments to read, is logged (false).
TAVEX_API bool TavexParseCommandLine(TavexDataStorage* lpTavexDataStorage, int argc, char** argv);
// Cuts the line into tokens (blanks separate, double quotes group, each
// token cut to 255 characters) and applies them as options, the first
// token being the first option. True once the tokens were stored, whatever
// the options gave; a null line parses nothing. False (logged) for a null
// storage or when memory runs out.
TAVEX_API bool TavexParseCommandLine(TavexDataStorage* lpTavexDataStorage, char* lpszLine);
// Prints one entry per numeric or text item of IterateStructure (a list's
// columns once, from its model): the option, the value as shown to the
// user and the kind, then the item's name on an indented line. The walk's
// result; false (logged) for a null storage.
TAVEX_API bool TavexUsage(TavexDataStorage* lpTavexDataStorage);
