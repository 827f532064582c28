// The control's one property page: it shows a placeholder text and exchanges no properties.
#pragma once

#include <marlin/ole/PropertyPage.h>

namespace marlin::control {

class CMarlinPropPage final : public marlin::ole::PropertyPage {
 public:
  explicit CMarlinPropPage(IUnknown* outer);
};

}  // namespace marlin::control
