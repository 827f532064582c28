// The wizard's property sheet: fourteen pages in a fixed order.
#pragma once

namespace wizard {

struct WizardData;

// Shows the sheet modally, starting at page index `startPage`, until the user finishes or cancels.
void RunSheet(WizardData& data, int startPage);

}  // namespace wizard
