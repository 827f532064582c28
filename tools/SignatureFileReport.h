// What `marlin gly` prints about a signature file: the signer, when the file was made, the
// identity's certificate and the signature image.
#pragma once

#include <MarlinTk.h>

#include <string>
#include <vector>

namespace marlin::tools {

// One "Name: value" line of the report.
struct ReportLine {
  std::string name;
  std::string value;
};

// The report of an opened signature file; times are ISO 8601 in UTC.
std::vector<ReportLine> SignatureFileReport(VekGLYFile& file);

// `utc` as "2026-12-14T16:26:10Z".
std::string IsoUtc(const SYSTEMTIME& utc);

}  // namespace marlin::tools
