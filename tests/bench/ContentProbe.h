// What content_probe.dll and the benchmark program share: where the probe leaves its figures
// ("<microseconds> <automation calls> <content bytes>"), and the macro module that calls it.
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

}  // namespace content_probe
