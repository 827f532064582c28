// What content_probe.dll and the benchmark program share: where the probe leaves its figures
// ("<microseconds> <automation calls> <content bytes> <microseconds of as many Range.Start
// reads>"), and the macro module that calls it.
#pragma once

namespace content_probe {

constexpr char kKey[] = "Software\\Lumeda\\Bench";
constexpr char kValue[] = "ContentProbe";
constexpr char kModule[] =
    "Attribute VB_Name = \"ContentProbe\"\r\n"
    "Declare PtrSafe Function ProbeContent Lib \"content_probe.dll\" () As Long\r\n"
    "Sub Probe()\r\n"
    "  ProbeContent\r\n"
    "End Sub\r\n";
constexpr wchar_t kMacro[] = L"ContentProbe.Probe";

// What the template patcher gives the normal template: every document that opens activates its
// controls, and a signing control verifies the document as it gets its window.
constexpr char kOpeningModule[] =
    "Attribute VB_Name = \"OpeningVerifies\"\r\n"
    "Sub AutoOpen()\r\n"
    "  On Error Resume Next\r\n"
    "  Dim s\r\n"
    "  For Each s In ActiveDocument.InlineShapes\r\n"
    "    If s.Type = 1 Then s.Activate\r\n"
    "  Next\r\n"
    "End Sub\r\n";

}  // namespace content_probe
