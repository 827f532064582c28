// How `marlin verify` prints a document's audit: one tab-separated line for people and scripts
// that split on tabs, or one JSON object per line (--json).
#pragma once

#include "DocumentAudit.h"

#include <string>

namespace marlin::tools {

// STATE, signer, signing time and path, separated by tabs; "-" for what the document does not
// tell. UTF-8.
std::string AuditLine(const DocumentAudit& audit);

// {"path":..,"state":..,"signer":..,"signingTime":..,"error":..,"signatures":[..]}, UTF-8.
std::string AuditJson(const DocumentAudit& audit);

// `text` in UTF-8.
std::string Utf8(const std::wstring& text);

// Writes UTF-8 `text` to the standard output: as wide characters on a console, as bytes to a pipe
// or a file.
void WriteOut(const std::string& text);

}  // namespace marlin::tools
