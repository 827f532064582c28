#include "MarlinPropPage.h"

#include "Resource.h"

namespace marlin::control {

CMarlinPropPage::CMarlinPropPage(IUnknown* outer)
    : PropertyPage(outer, IDD_PROPPAGE, IDS_PROPPAGE_CAPTION) {}

}  // namespace marlin::control
