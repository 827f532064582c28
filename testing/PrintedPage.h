// What the Word host printed: each page of a job is an enhanced metafile in its printer folder.
#pragma once

#include <string>

namespace marlin_testing {

// The texts the page draws, in drawing order, each followed by '|'; "<no page>" when the file is
// not a metafile.
std::wstring PrintedPageText(const std::string& path);

// The first page of job `job` (counted from 1 since the host started) in `printerFolder`.
std::string PrintedPagePath(const std::string& printerFolder, int job);

}  // namespace marlin_testing
