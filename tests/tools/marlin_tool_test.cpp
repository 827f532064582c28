// marlin.exe as a script runs it: the report of a signature file, checked against the file's
// certificate as CryptoAPI reads it, its exit codes, and its messages for files it cannot read.
#include "CertificateTexts.h"
#include "TempDir.h"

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

struct ToolRun {
  long exitCode = -1;
  std::string out, err;
};

std::string ReadAll(HANDLE pipe) {
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0)
    text.append(buffer, read);
  return text;
}

// Runs marlin.exe from the build folder with `arguments`, `input` on its standard input.
ToolRun RunTool(const std::string& arguments, const std::string& input = "") {
  ToolRun run;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr,
         errRead = nullptr, errWrite = nullptr;
  if (!CreatePipe(&inRead, &inWrite, &inherit, 0) ||
      !CreatePipe(&outRead, &outWrite, &inherit, 0) ||
      !CreatePipe(&errRead, &errWrite, &inherit, 0))
    return run;
  marlin::ScopedHandle in(inRead), inW(inWrite), out(outRead), outW(outWrite), err(errRead),
      errW(errWrite);
  // Only the child's ends are inherited.
  SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  const std::string program = marlin_testing::BuildFolder() + "\\marlin.exe";
  std::string commandLine = "\"" + program + "\" " + arguments;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inRead;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &process))
    return run;
  marlin::ScopedHandle processHandle(process.hProcess), threadHandle(process.hThread);
  in.Reset();
  outW.Reset();
  errW.Reset();
  DWORD written = 0;
  if (!input.empty())
    WriteFile(inWrite, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
  inW.Reset();
  run.out = ReadAll(outRead);
  run.err = ReadAll(errRead);
  if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0) {
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    run.exitCode = static_cast<long>(code);
  }
  return run;
}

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

std::string Iso(const FILETIME& time) {
  SYSTEMTIME t = {};
  FileTimeToSystemTime(&time, &t);
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", t.wYear, t.wMonth, t.wDay,
                t.wHour, t.wMinute, t.wSecond);
  return text;
}

// The certificate of the identity in the signature file, as CryptoAPI reads it.
PCCERT_CONTEXT CertificateOf(const std::string& path, const char* password, std::string* signer) {
  VekGLYFile file;
  if (file.Open(path.c_str(), password, "") != MTK_OK) return nullptr;
  char name[250] = {};
  file.GetUserNameA(name, sizeof name);
  *signer = name;
  const Bytes der = marlin_testing::IdentityCertificate(*file.m_pDigId);
  return CertCreateCertificateContext(X509_ASN_ENCODING, der.data(),
                                      static_cast<DWORD>(der.size()));
}

std::string SampleFile() { return marlin_testing::BuildFolder() + "\\Sample.gly"; }

TEST(MarlinTool, GlyPrintsTheFileAndTheCertificateCryptoApiReads) {
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  std::string signer;
  PCCERT_CONTEXT certificate = CertificateOf(SampleFile(), MARLIN_SAMPLE_PASSWORD, &signer);
  ASSERT_NE(certificate, nullptr);
  char subject[256] = {}, issuer[256] = {};
  CertNameToStrA(X509_ASN_ENCODING, &certificate->pCertInfo->Subject, CERT_X500_NAME_STR, subject,
                 sizeof subject);
  CertNameToStrA(X509_ASN_ENCODING, &certificate->pCertInfo->Issuer, CERT_X500_NAME_STR, issuer,
                 sizeof issuer);
  // marlin.exe shows the dialog's groups without the last space.
  std::string thumbprint = marlin_testing::ThumbprintText(certificate);
  if (!thumbprint.empty()) thumbprint.pop_back();
  const std::string serialText =
      marlin_testing::SerialNumberText(certificate->pCertInfo->SerialNumber);
  const std::string validFrom = Iso(certificate->pCertInfo->NotBefore);
  const std::string validTo = Iso(certificate->pCertInfo->NotAfter);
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
