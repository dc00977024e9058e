// The layout with a band on the left for the navigation tree; storage rows
// appear in the tree instead of on the page.
#include "ConsoleTrace.h"
#include "Geometry.h"
#include "TavexDialogLayout.h"

TavexDialogLayoutLeftTree::TavexDialogLayoutLeftTree() {
  SetTreeBand(true);
  SetWantedWindowSize(Size(0, 0));
}

bool TavexDialogLayoutLeftTree::IsControlVisible(int iControlIndex) {
  if (!(iControlIndex < m_iNbControls) || iControlIndex < 0) {
    CONSOLETRACE_FAILED("!(iControlIndex<m_iNbControls)");
    return false;
  }
  return m_aControlTypes[iControlIndex] != TAVEXSUBTYPESTORAGE;
}

tagPOINT TavexDialogLayoutLeftTree::GetTreePos() { return Point(TreeInset(), TreeInset()); }

tagSIZE TavexDialogLayoutLeftTree::GetTreeSize() {
  return Size(TreeBandWidth(), GetWindowSize(false).cy - 2 * TreeInset());
}

bool TavexDialogLayoutLeftTree::SetNoTree() {
  SetTreeBand(false);
  return SetWantedWindowSize(Size(0, 0));
}
