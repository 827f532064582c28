// The fixed texts the Word signing entry puts into documents and looks for in them.
#pragma once

namespace marlin::signentry {

// The control is inserted under its full ProgID; any version of it counts as an earlier control.
constexpr wchar_t kControlProgId[] = L"MARLIN.MarlinCtrl.1";
constexpr wchar_t kControlProgIdStem[] = L"MARLIN.MarlinCtrl";

// The line that sends readers without the software to the viewer.
constexpr wchar_t kLinkText[] = L"Get the Lumeda viewer now!";
constexpr wchar_t kLinkFont[] = L"Arial";
constexpr float kLinkFontSize = 10.0f;
constexpr wchar_t kLinkAddress[] = L"https://www.lumeda.com/download/view_only/index.asp?A=";

// Marks the user's insertion point while an earlier control is taken out.
constexpr wchar_t kInsertionBookmark[] = L"SignHere";

// Room the control needs below the insertion point before the bottom margin, in points.
constexpr long kControlRoom = 100;

constexpr char kFailureText[] = "Unable to insert Lumeda control in the document.";
constexpr char kFailureCaption[] = "Lumeda Error";

}  // namespace marlin::signentry
