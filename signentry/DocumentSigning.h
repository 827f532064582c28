// Signing the document open in the running Word: the control that signs goes in at the insertion
// point, after a line that links readers without the software to the viewer. A document holds at
// most one such pair; an earlier one is taken out first.
#pragma once

namespace marlin::signentry {

// The whole run of SignDocument on the calling thread, whose COM apartment must be initialised.
// 1 when a control was inserted (the user may have cancelled its signing, which takes it out
// again); 0 when nothing was inserted.
int SignActiveDocument();

}  // namespace marlin::signentry
