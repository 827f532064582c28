// The timing log: one line per extraction appended to marlinout.txt in the folder given, and a
// log that cannot be written changes nothing.
#include "content_test_support.h"

#include <TempDir.h>
#include <TimingLog.h>

#include <algorithm>
#include <regex>

namespace {

using namespace content_testing;

// The document holds twelve characters and its paragraph mark, hence the 13 in the log line and in
// the code.
class TimingLog : public wordhost_testing::WordDocumentTest {
 protected:
  void SetUp() override {
    WordDocumentTest::SetUp();
    // A failed base SetUp returns here normally, and document_ may then not be usable.
    if (HasFatalFailure()) return;
    DocumentBuilder(document_).Append(L"Twelve chars");
  }
  marlin_testing::ScopedTempDir dir_;
};

TEST_F(TimingLog, EachExtractionAppendsOneLine) {
  const std::string log = dir_.File("marlinout.txt");
  // A line already in the file shows that extractions append to it.
  ASSERT_TRUE(marlin_testing::WriteFileBytes(log, Text("earlier line\r\n")));

  ASSERT_TRUE(Extract(dir_.Path()).returned);
  ASSERT_TRUE(Extract(dir_.Path()).returned);

  const Bytes bytes = marlin_testing::ReadFileBytes(log);
  const std::string text(bytes.begin(), bytes.end());
  const std::regex line(
      "OLE METHOD: 13 chars\tin ([0-9]+) msecs\tSpeed: ([0-9]+) \\(chars/sec\\)\r\n");
  // The matches point into the searched strings, so `lines` and `rest` are named variables that
  // outlive them.
  std::smatch first, second;
  const std::string earlier = "earlier line\r\n";
  ASSERT_EQ(text.compare(0, earlier.size(), earlier), 0) << "the log is never truncated";
  const std::string lines = text.substr(earlier.size());
  // match_continuous ties the match to the start, and regex_match below must use up the rest, so
  // the log gained exactly two lines.
  ASSERT_TRUE(std::regex_search(lines, first, line, std::regex_constants::match_continuous))
      << lines;
  const std::string rest = first.suffix();
  ASSERT_TRUE(std::regex_match(rest, second, line)) << rest;
  for (const std::smatch* m : {&first, &second}) {
    // With 3 ms, 13 / 0.003 is 4333.3, logged as 4333.
    const long milliseconds = std::stol((*m)[1]);
    // Characters / (ms * 0.001), truncated; within one tick the time counts as 1 ms.
    EXPECT_EQ(std::stol((*m)[2]), static_cast<long>(13 / (std::max(milliseconds, 1L) * 0.001)));
  }
}

TEST_F(TimingLog, UnwritableLogChangesNothing) {
  const Extraction plain = Extract();
  ASSERT_TRUE(plain.returned);
  // The folder does not exist, so the log file cannot be opened there.
  const Extraction logged = Extract(dir_.File("no such folder"));
  ASSERT_TRUE(logged.returned) << "code " << logged.code;
  EXPECT_EQ(logged.Content(), plain.Content());
  EXPECT_EQ(logged.code, 13);
  // Neither the missing folder nor a log file was created.
  EXPECT_TRUE(dir_.Files().empty());
}

}  // namespace
