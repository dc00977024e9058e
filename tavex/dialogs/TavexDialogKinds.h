// The control kinds of generated dialogs: one wrapper class per way of
// showing an item, each the base wrapper with its own window class, styles
// and the operations it replaces. NewTavexControl (TavexDialog.h) picks the
// kind by the item's sub type, then by its type. The list editor is in
// TavexDialogList.h.
#pragma once

#include "Platform.h"
#include "TavexDialog.h"

// Edit fields: the text form both ways, through the defaults.
class TavexControlEdit : public TavexControl {
 public:
  enum EditKind {
    TAVEXEDIT_NUMERIC,    // digits only
    TAVEXEDIT_PLAIN,      // one line
    TAVEXEDIT_READONLY,   // computed results
    TAVEXEDIT_MULTILINE,  // scroll bars, Enter makes a new line
  };
  TavexControlEdit(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext, EditKind eKind);
};

// A check box that carries the item's name as its own label.
class TavexControlCheck : public TavexControl {
 public:
  TavexControlCheck(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext);
  bool CreateControl() override;
  bool CreateLabel() override;
  bool DataToControl() override;
  bool ControlToData() override;
};

// A numeric edit with an up-down control (tool 0) at its right edge,
// limited to the item's bounds.
class TavexControlSpin : public TavexControl {
 public:
  TavexControlSpin(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext);
  bool CreateControl() override;
  bool MoveControls() override;
};

// A progress bar over the item's bounds.
class TavexControlProgress : public TavexControl {
 public:
  TavexControlProgress(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext);
  bool DataToControl() override;
  bool ControlToData() override;
};

// A track bar over the item's bounds.
class TavexControlTrackBar : public TavexControl {
 public:
  TavexControlTrackBar(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext);
  bool DataToControl() override;
  bool ControlToData() override;
};

// A drop-down list of the item's choices; each entry keeps its choice's
// value as item data, so a sorted list still maps to the right values.
class TavexControlCombo : public TavexControl {
 public:
  TavexControlCombo(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext);
  bool CreateControl() override;
  bool DataToControl() override;
  bool ControlToData() override;
};

// An owner-drawn button filled with the colour; a click opens the colour
// picker. The button's text holds the item's text form.
class TavexControlColor : public TavexControl {
 public:
  TavexControlColor(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext);
  bool CreateControl() override;
  bool OnCommand() override;
  bool DrawItem() override;
};

// The hot-key control.
class TavexControlHotKey : public TavexControl {
 public:
  TavexControlHotKey(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext);
  bool DataToControl() override;
  bool ControlToData() override;
};

// An owner-drawn button showing the face name in the font; a click opens
// the font picker. The button's text holds the item's text form.
class TavexControlFont : public TavexControl {
 public:
  TavexControlFont(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext);
  bool CreateControl() override;
  bool OnCommand() override;
  bool DrawItem() override;
};

// A read-only edit with a "..." button (tool 0) beside it: the common part
// of the file and folder fields.
class TavexControlBrowseField : public TavexControl {
 public:
  TavexControlBrowseField(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext);
  bool CreateControl() override;
};

// The "..." button opens the file dialog with the item's filter; the
// condition governs both windows.
class TavexControlFile : public TavexControlBrowseField {
 public:
  using TavexControlBrowseField::TavexControlBrowseField;
  bool OnCommand() override;
  bool UpdateEnable() override;
};

// The "..." button opens the folder browser; the condition governs the
// edit only.
class TavexControlFolder : public TavexControlBrowseField {
 public:
  using TavexControlBrowseField::TavexControlBrowseField;
  bool OnCommand() override;
};

// The date picker, long date format.
class TavexControlDate : public TavexControl {
 public:
  TavexControlDate(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext);
  bool DataToControl() override;
  bool ControlToData() override;
};

// A "..." push button that opens a nested dialog on the sub-storage.
class TavexControlStorage : public TavexControl {
 public:
  TavexControlStorage(TavexData* lpTavexData, TAVEXCONTROLCONTEXT* lpContext);
  bool DataToControl() override;
  bool OnCommand() override;
  bool ControlToData() override;
};

namespace tavexkinds {
// Window helpers the kinds share.

// The layout's place for the child's control, label or tool t.
RECT ControlRect(TAVEXCONTROLCONTEXT* lpContext);
RECT LabelRect(TAVEXCONTROLCONTEXT* lpContext);
RECT ToolRect(TAVEXCONTROLCONTEXT* lpContext, int iTool);
// A child window of the dialog at the rectangle, with the dialog font;
// null when it cannot be created.
HWND CreateChild(TAVEXCONTROLCONTEXT* lpContext, const char* lpszClassName, const String& sText,
                 DWORD dwStyle, const RECT& rect, int iId);
// MoveWindow (without repainting unless asked) when the window is not at
// the rectangle already; nothing for a null window.
void MoveTo(HWND hWnd, const RECT& rect, BOOL bRepaint = FALSE);
// The window's text, set only when it differs; nothing for a null window.
void SetText(HWND hWnd, const String& sText);
}  // namespace tavexkinds
