// Runs the normal template's AutoOpen procedure when a document opens, as Word does.
#pragma once

namespace wordhost {

class ApplicationObject;

// Looks for a procedure named AutoOpen in the normal template's modules and runs the first one
// found against the application's objects. A module that does not compile, or a run-time error,
// is reported in a message box as Word reports them; the document stays open either way.
void RunAutoOpen(ApplicationObject& application);

}  // namespace wordhost
