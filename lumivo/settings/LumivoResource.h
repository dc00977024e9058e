// Resource identifiers of the plug-in, shared by its resource script and
// its code.
#pragma once

// The window icon of the plug-in's dialogs.
#define IDI_LUMIVO 208
