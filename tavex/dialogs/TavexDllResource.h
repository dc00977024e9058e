// Resource identifiers of the settings library, shared by its resource
// script and its code.
#pragma once

// The arrows of a list editor's sort column, used without version 6 of
// the common controls: down for a descending sort, up for an ascending one.
#define IDB_TAVEX_SORTDOWN 101
#define IDB_TAVEX_SORTUP 102
