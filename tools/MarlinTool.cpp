// marlin.exe: the system's command-line tool, for scripts and auditors.
//
//   marlin gly FILE [--password-stdin]   what a signature file holds
//   marlin --help
//
// Exit codes: 0 done; 1 the command line is wrong; 2 the file cannot be read (missing, damaged,
// or the password does not open it).
#include "SignatureFileReport.h"

#include <MarlinTk.h>
#include <ResultText.h>
#include <marlin/SecretBuffer.h>

#include <objbase.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kDone = 0, kUsage = 1, kUnreadable = 2;
// Passwords longer than the toolkit's dialogs take are cut there too.
constexpr size_t kPasswordCapacity = 250;

constexpr char kUsageText[] =
    "Usage:\n"
    "  marlin gly FILE [--password-stdin]\n"
    "      Prints the signer, the creation time, the certificate and the signature image of a\n"
    "      signature file. The password is asked for without echo, or read from the first line\n"
    "      of the standard input with --password-stdin.\n"
    "  marlin --help\n"
    "\n"
    "Exit codes: 0 done, 1 wrong command line, 2 the file cannot be read (missing, damaged or\n"
    "a wrong password).\n";

using Password = marlin::SecretBuffer<kPasswordCapacity>;

// The first line of the standard input.
bool ReadPasswordLine(Password& password) {
  if (!std::fgets(password.Data(), static_cast<int>(password.Size()), stdin)) return false;
  password.Data()[std::strcspn(password.Get(), "\r\n")] = '\0';
  return true;
}

// Asks on the console with the typed characters hidden.
bool AskPassword(Password& password) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(input, &mode)) return false;
  std::fputs("Password: ", stderr);
  std::fflush(stderr);
  SetConsoleMode(input, (mode & ~ENABLE_ECHO_INPUT) | ENABLE_LINE_INPUT);
  DWORD read = 0;
  const bool ok = ReadConsoleA(input, password.Data(), static_cast<DWORD>(password.Size() - 1),
                               &read, nullptr) != FALSE;
  SetConsoleMode(input, mode);
  std::fputs("\n", stderr);
  if (!ok) return false;
  password.Data()[read < password.Size() ? read : password.Size() - 1] = '\0';
  password.Data()[std::strcspn(password.Get(), "\r\n")] = '\0';
  return true;
}

// COM for the signature images the toolkit creates.
class ComApartment {
 public:
  ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~ComApartment() { CoUninitialize(); }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
};

int Usage(FILE* out, int code) {
  std::fputs(kUsageText, out);
  return code;
}

int ShowSignatureFile(int argc, char** argv) {
  const char* path = nullptr;
  bool fromStdin = false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--password-stdin") == 0) {
      fromStdin = true;
    } else if (!path && argv[i][0] != '-') {
      path = argv[i];
    } else {
      return Usage(stderr, kUsage);
    }
  }
  if (!path) return Usage(stderr, kUsage);

  Password password;
  VekGLYFile probe;
  if (probe.HasPassword(path) || fromStdin) {
    const bool read = fromStdin ? ReadPasswordLine(password) : AskPassword(password);
    if (!read) {
      std::fputs(fromStdin ? "marlin: no password on the standard input\n"
                           : "marlin: no console to ask the password on; use --password-stdin\n",
                 stderr);
      return kUsage;
    }
  }

  const ComApartment apartment;
  int result = kDone;
  {
    VekGLYFile file;
    const VekResult opened = file.Open(path, password.Get(), "");
    if (opened != MTK_OK) {
      std::fprintf(stderr, "marlin: %s: %s\n", path, marlintk::ResultText(opened));
      result = kUnreadable;
    } else {
      std::printf("%-18s%s\n", "File:", path);
      for (const marlin::tools::ReportLine& line : marlin::tools::SignatureFileReport(file))
        std::printf("%-18s%s\n", (line.name + ":").c_str(), line.value.c_str());
    }
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(stderr, kUsage);
  const std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "/?") return Usage(stdout, kDone);
  if (command == "gly") return ShowSignatureFile(argc, argv);
  std::fprintf(stderr, "marlin: unknown command '%s'\n", argv[1]);
  return Usage(stderr, kUsage);
}
