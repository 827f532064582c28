// marlin.exe as a script runs it: the report of a signature file, checked against the file's
// certificate as CryptoAPI reads it, its exit codes, and its messages for files it cannot read.
#include "CertificateTexts.h"
#include "TempDir.h"
#include "ToolRun.h"

#include <MarlinTk.h>
#include <marlin/ScopedHandle.h>

#include <gtest/gtest.h>
#include <objbase.h>
#include <wincrypt.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using marlin_testing::RunTool;
using marlin_testing::ToolRun;

// The "Name: value" lines of the report.
std::map<std::string, std::string> Fields(const std::string& report) {
  std::map<std::string, std::string> fields;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const size_t value = line.find_first_not_of(' ', colon + 1);
    fields[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
  }
  return fields;
}

std::string SampleFile() { return marlin_testing::BuildFolder() + "\\Sample.gly"; }

TEST(MarlinTool, GlyPrintsTheFileAndTheCertificateCryptoApiReads) {
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  std::string signer;
  PCCERT_CONTEXT certificate =
      marlin_testing::SignatureFileCertificate(SampleFile(), MARLIN_SAMPLE_PASSWORD, &signer);
  ASSERT_NE(certificate, nullptr);
  const std::string subject = marlin_testing::X500Name(certificate->pCertInfo->Subject);
  const std::string issuer = marlin_testing::X500Name(certificate->pCertInfo->Issuer);
  // marlin.exe shows the dialog's groups without the last space.
  std::string thumbprint = marlin_testing::ThumbprintText(certificate);
  if (!thumbprint.empty()) thumbprint.pop_back();
  const std::string serialText =
      marlin_testing::SerialNumberText(certificate->pCertInfo->SerialNumber);
  const std::string validFrom = marlin_testing::IsoUtcText(certificate->pCertInfo->NotBefore);
  const std::string validTo = marlin_testing::IsoUtcText(certificate->pCertInfo->NotAfter);
  CertFreeCertificateContext(certificate);
  CoUninitialize();

  const ToolRun run =
      RunTool("gly \"" + SampleFile() + "\" --password-stdin", MARLIN_SAMPLE_PASSWORD "\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::map<std::string, std::string> fields = Fields(run.out);
  EXPECT_EQ(fields["File"], SampleFile());
  EXPECT_EQ(fields["Signer"], signer);
  EXPECT_EQ(fields["Subject"], subject);
  EXPECT_EQ(fields["Issuer"], issuer);
  EXPECT_EQ(fields["Serial"], serialText);
  EXPECT_EQ(fields["Valid from"], validFrom);
  EXPECT_EQ(fields["Valid to"], validTo) << "a validity past 2038 as well";
  EXPECT_EQ(fields["SHA-1 thumbprint"], thumbprint);
  EXPECT_EQ(fields["Created"].size(), 20u) << fields["Created"];
  EXPECT_EQ(fields["Image"].rfind("vector, ", 0), 0u) << fields["Image"];
}

TEST(MarlinTool, ExitCodesAndMessagesForWhatItCannotDo) {
  const marlin_testing::ScopedTempDir folder;
  const std::string damaged = folder.File("damaged.gly");
  ASSERT_TRUE(marlin_testing::WriteFileBytes(damaged, Bytes(64, 0x5A)));
  const struct {
    const char* name;
    std::string arguments;
    std::string input;
    long exitCode;
    const char* message;  // in the standard error, empty for none
  } cases[] = {
      {"wrong password", "gly \"" + SampleFile() + "\" --password-stdin", "wrong\n", 2,
       "The specified password is invalid."},
      {"missing file", "gly \"" + folder.File("none.gly") + "\" --password-stdin", "x\n", 2,
       "Unable to find the specified Signature file."},
      {"damaged file", "gly \"" + damaged + "\" --password-stdin", "x\n", 2, "marlin: "},
      {"no password on the standard input", "gly \"" + SampleFile() + "\" --password-stdin", "", 1,
       "no password"},
      {"no console to ask on", "gly \"" + SampleFile() + "\"", "", 1, "--password-stdin"},
      {"no file", "gly", "", 1, "Usage:"},
      {"unknown command", "sign x", "", 1, "unknown command 'sign'"},
      {"unknown option", "gly \"" + SampleFile() + "\" --quiet", "", 1, "Usage:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun run = RunTool(c.arguments, c.input);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << "nothing printed as a result";
  }
  const ToolRun help = RunTool("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("marlin gly FILE"), std::string::npos) << help.out;
}

}  // namespace
