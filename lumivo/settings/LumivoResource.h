// Resource identifiers of the plug-in, shared by its resource script and
// its code.
#pragma once

// The module's name, as a string.
#define IDS_LUMIVO 100

// The registration script of the handler (resource type "REGISTRY").
#define IDR_LUMIVOMENU 102

// The product icon.
#define IDI_PRODUCT 201
// The window icon of the plug-in's dialogs.
#define IDI_LUMIVO 208
// A picture file.
#define IDI_DOCUMENT 215

// Menu icons, 16 x 16: the menu uses reduce, options, extract and the
// two rotations.
#define IDB_COPY 202
#define IDB_PROMPT 203
#define IDB_REDUCE 204
#define IDB_OPTIONS 205
#define IDB_WALLPAPER 206
#define IDB_EXTRACT 207
#define IDB_RENAME 209
#define IDB_ABOUT 210
#define IDB_ROTATELEFT 213
#define IDB_ROTATERIGHT 214
#define IDB_HOMEPAGE 217

// An empty box without caption or controls.
#define IDD_EMPTY 216
