// The harness itself: deliberately faulty readers (the self-test targets of marlin_fuzz) are
// caught, their input is saved where the report says, and the program fails.
#include "TempDir.h"

#include <marlin/ScopedHandle.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Outcome {
  DWORD exitCode = 0;
  std::string output;
};

// Runs marlin_fuzz with `arguments`, its output collected in a file of `dir`.
Outcome RunFuzz(const marlin_testing::ScopedTempDir& dir, const std::string& arguments) {
  Outcome outcome;
  const std::string outputPath = dir.File("output.txt");
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  marlin::ScopedHandle output(CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                          &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!output.IsValid()) return outcome;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output.Get();
  startup.hStdError = output.Get();
  std::string command = "\"" + marlin_testing::BuildFolder() + "\\marlin_fuzz.exe\" " + arguments +
                        " --findings \"" + dir.File("findings") + "\"";
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process))
    return outcome;
  marlin::ScopedHandle processHandle(process.hProcess), threadHandle(process.hThread);
  WaitForSingleObject(process.hProcess, 60000);
  GetExitCodeProcess(process.hProcess, &outcome.exitCode);
  output.Reset();
  const Bytes bytes = marlin_testing::ReadFileBytes(outputPath);
  outcome.output.assign(bytes.begin(), bytes.end());
  return outcome;
}

struct FaultCase {
  const char* target;
  const char* report;  // what the report must say
  Bytes input;         // the target's seed, the first input it runs
};

class CaughtFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(CaughtFault, IsReportedWithItsInputSaved) {
  const FaultCase& c = GetParam();
  marlin_testing::ScopedTempDir dir;
  const Outcome outcome = RunFuzz(dir, std::string(c.target) + " --runs 20");
  EXPECT_EQ(outcome.exitCode, 1u) << outcome.output;
  EXPECT_NE(outcome.output.find(c.report), std::string::npos) << outcome.output;

  const std::vector<std::string> saved = marlin_testing::FilesIn(dir.File("findings"));
  ASSERT_EQ(saved.size(), 1u) << outcome.output;
  EXPECT_NE(outcome.output.find(saved[0]), std::string::npos) << "the report names the file";
  EXPECT_EQ(marlin_testing::ReadFileBytes(dir.File("findings") + "\\" + saved[0]), c.input);
}

INSTANTIATE_TEST_SUITE_P(
    SelfTests, CaughtFault,
    ::testing::Values(
        // A read one byte past the input.
        FaultCase{"selftest-input-overrun",
                  "FAULT (crash) in target selftest-input-overrun: "
                  "access violation reading",
                  Bytes{1, 2, 3, 4, 5}},
        // A write one byte past a malloc block of the reader's own.
        FaultCase{"selftest-block-overrun", "access violation writing", Bytes{9, 8, 7}},
        // The provider decrypting past a working block.
        FaultCase{"selftest-decrypt-overrun", "(guard page) at rsaenh.dll", Bytes(12, 0x5A)},
        FaultCase{"selftest-hang", "FAULT (hang) in target selftest-hang: ran longer than 2000 ms",
                  Bytes{0}}));

TEST(Growth, OfLiveBlocksFailsTheRun) {
  marlin_testing::ScopedTempDir dir;
  const Outcome outcome = RunFuzz(dir, "selftest-leak --runs 400");
  EXPECT_EQ(outcome.exitCode, 1u) << outcome.output;
  EXPECT_NE(outcome.output.find("GROWTH in target selftest-leak: live blocks' bytes"),
            std::string::npos)
      << outcome.output;
}

TEST(Overrun, OfTheInputIsCaughtAtTheGuardPage) {
  marlin_testing::ScopedTempDir dir;
  const Outcome outcome = RunFuzz(dir, "selftest-input-overrun --runs 1");
  EXPECT_NE(outcome.output.find("(guard page) at marlin_fuzz.exe"), std::string::npos)
      << outcome.output;
}

}  // namespace
