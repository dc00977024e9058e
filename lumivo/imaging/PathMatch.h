// File-name patterns as the system's PathMatchSpecA reads them, in our own
// code for both builds: '*' any run of characters, '?' exactly one, other
// characters equal ignoring letter case (Western code page); several
// patterns separated by ';', blanks before each pattern skipped; the whole
// text "*.*" matches every path. A pattern is held against the whole path,
// not only its file name. Unlike the system's recursion, the matching
// takes time proportional to the path's length times the pattern's, whatever
// the stars.
#pragma once

// True when the path matches one of the patterns; false for a null path
// or pattern and for an empty pattern text.
bool PathMatchesSpec(const char* lpszPath, const char* lpszSpec);
