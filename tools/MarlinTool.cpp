// marlin.exe: the system's command-line tool, for scripts and auditors.
//
//   marlin gly FILE [--password-stdin]   what a signature file holds
//   marlin verify [--json] DOC...        whether documents are as they were signed
//   marlin content DOC                   the length and SHA-1 of a document's signed content
//   marlin --help
//
// Exit codes: 0 done (verify: every document VALID); 1 the command line is wrong; 2 a file or
// Word cannot be reached (gly: missing, damaged, or a wrong password); 3 verify: a document is
// not VALID.
#include "AuditReport.h"
#include "DocumentAudit.h"
#include "SignatureFileReport.h"
#include "WordAccess.h"

#include <MarlinTk.h>
#include <ResultText.h>
#include <DocContent.h>
#include <marlin/HexText.h>
#include <marlin/ScopedHandle.h>
#include <marlin/SecretBuffer.h>

#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using marlin::tools::Utf8;

constexpr int kDone = 0, kUsage = 1, kUnreadable = 2, kNotValid = 3;
// Passwords longer than the toolkit's dialogs take are cut there too.
constexpr size_t kPasswordCapacity = 250;

constexpr char kUsageText[] =
    "Usage:\n"
    "  marlin gly FILE [--password-stdin]\n"
    "      Prints the signer, the creation time, the certificate and the signature image of a\n"
    "      signature file. The password is asked for without echo, or read from the first line\n"
    "      of the standard input with --password-stdin.\n"
    "  marlin verify [--json] DOC...\n"
    "      Opens each document read-only in Word (the running one, or one started for the run),\n"
    "      verifies its signing controls and prints a line per document: VALID, MODIFIED,\n"
    "      UNSIGNED or ERROR, the signer, the signing time (ISO 8601, UTC) and the path, "
    "separated\n"
    "      by tabs. --json prints one JSON object per document instead. A folder stands for the\n"
    "      Word documents in it; wildcards are expanded.\n"
    "  marlin content DOC\n"
    "      Prints the length and the SHA-1 of the document's content as a signature binds it.\n"
    "  marlin --help\n"
    "\n"
    "Exit codes: 0 done (verify: every document VALID), 1 wrong command line, 2 a file or Word\n"
    "cannot be read (gly: missing, damaged or a wrong password), 3 a document is not VALID.\n";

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

// The command line's words as Windows passed them, for paths outside the ANSI code page.
std::vector<std::wstring> WideArguments() {
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> arguments;
  for (int i = 0; words && i < count; ++i) arguments.emplace_back(words[i]);
  LocalFree(words);
  return arguments;
}

bool IsWordDocument(const std::wstring& name) {
  static const wchar_t* const kExtensions[] = {L".doc", L".docx", L".docm"};
  const size_t dot = name.find_last_of(L'.');
  if (dot == std::wstring::npos) return false;
  for (const wchar_t* extension : kExtensions)
    if (lstrcmpiW(name.c_str() + dot, extension) == 0) return true;
  return false;
}

// The files a pattern matches, in the order the file system lists them; `onlyDocuments` keeps the
// Word documents alone (a folder's listing).
std::vector<std::wstring> Matches(const std::wstring& pattern, const std::wstring& folder,
                                  bool onlyDocuments) {
  std::vector<std::wstring> files;
  WIN32_FIND_DATAW found = {};
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return files;
  const marlin::ScopedFindHandle closer(search);
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (onlyDocuments && !IsWordDocument(found.cFileName)) continue;
    files.push_back(folder + found.cFileName);
  } while (FindNextFileW(search, &found));
  return files;
}

// The documents the arguments name: a folder stands for its Word documents, a pattern with * or ?
// for the files it matches; anything else is taken as it is (and reported when it is missing).
std::vector<std::wstring> DocumentsNamed(const std::vector<std::wstring>& arguments) {
  std::vector<std::wstring> documents;
  for (const std::wstring& argument : arguments) {
    const DWORD attributes = GetFileAttributesW(argument.c_str());
    const bool isFolder =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    std::wstring folder = argument;
    std::vector<std::wstring> found;
    if (isFolder) {
      if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
      found = Matches(folder + L"*", folder, true);
    } else if (argument.find_first_of(L"*?") != std::wstring::npos) {
      const size_t slash = argument.find_last_of(L"\\/");
      folder = slash == std::wstring::npos ? std::wstring() : argument.substr(0, slash + 1);
      found = Matches(argument, folder, false);
      if (found.empty()) found.push_back(argument);
    } else {
      found.push_back(argument);
    }
    documents.insert(documents.end(), found.begin(), found.end());
  }
  return documents;
}

// Reaches Word for the run; false, with the reason told, when it cannot be.
bool ReachWord(marlin::tools::AuditSession& word) {
  const HRESULT reached = word.Open();
  if (SUCCEEDED(reached)) return true;
  std::fprintf(stderr, "marlin: Word cannot be reached (0x%08lX)\n",
               static_cast<unsigned long>(reached));
  return false;
}

int VerifyDocuments() {
  const std::vector<std::wstring> arguments = WideArguments();
  bool json = false;
  std::vector<std::wstring> named;
  for (size_t i = 2; i < arguments.size(); ++i) {
    if (arguments[i] == L"--json")
      json = true;
    else if (!arguments[i].empty() && arguments[i][0] == L'-')
      return Usage(stderr, kUsage);
    else
      named.push_back(arguments[i]);
  }
  if (named.empty()) return Usage(stderr, kUsage);
  const std::vector<std::wstring> documents = DocumentsNamed(named);

  const ComApartment apartment;
  marlin::tools::AuditSession word;
  if (!ReachWord(word)) return kUnreadable;
  int result = kDone;
  for (const std::wstring& path : documents) {
    const marlin::tools::DocumentAudit audit =
        marlin::tools::AuditDocument(word.Application(), path);
    marlin::tools::WriteOut(json ? marlin::tools::AuditJson(audit)
                                 : marlin::tools::AuditLine(audit));
    if (!json && !audit.error.empty())
      std::fprintf(stderr, "marlin: %s: %s\n", Utf8(audit.path).c_str(), Utf8(audit.error).c_str());
    if (audit.state != marlin::tools::AuditState::kValid) result = kNotValid;
  }
  return result;
}

// The SHA-1 of the first `length` bytes of `block`, in hexadecimal; empty when it cannot be made.
std::string ContentDigest(HGLOBAL block, LONG length) {
  const marlin::GlobalLockGuard content(block);
  if (!content.Bytes() || length < 0 || static_cast<SIZE_T>(length) > content.Size()) return {};
  VekDigest digest;
  BYTE value[20] = {};
  DWORD size = sizeof value;
  // 32: SHA-1, the digest a signature binds.
  if (digest.Create(32) != MTK_OK ||
      digest.Hash(content.Bytes(), static_cast<DWORD>(length)) != MTK_OK ||
      digest.GetDigest(value, &size) != MTK_OK || size != sizeof value)
    return {};
  return marlin::HexText(value, sizeof value, false);
}

int ShowContent() {
  const std::vector<std::wstring> arguments = WideArguments();
  if (arguments.size() != 3 || arguments[2].empty() || arguments[2][0] == L'-')
    return Usage(stderr, kUsage);
  const std::wstring path = marlin::tools::FullPath(arguments[2]);

  const ComApartment apartment;
  marlin::tools::AuditSession word;
  if (!ReachWord(word)) return kUnreadable;
  marlin::tools::ReadOnlyDocument document;
  std::wstring error;
  if (path.empty() || FAILED(document.Open(word.Application(), path, &error))) {
    std::fprintf(stderr, "marlin: %s: %s\n", Utf8(path.empty() ? arguments[2] : path).c_str(),
                 Utf8(error.empty() ? L"The file cannot be opened." : error).c_str());
    return kUnreadable;
  }
  marlin::GlobalBlock block;
  LONG length = 0, code = 0;
  if (!block.AllocateZeroed(marlin::content::kInitialCapacity) ||
      !marlin::content::GetDocContentOf(word.Application(), block.Get(), &length, &code, "")) {
    std::fprintf(stderr, "marlin: %s: the content cannot be read (error %ld)\n", Utf8(path).c_str(),
                 static_cast<long>(code));
    return kUnreadable;
  }
  const std::string digest = ContentDigest(block.Get(), length);
  if (digest.empty()) {
    std::fputs("marlin: the content's digest cannot be computed\n", stderr);
    return kUnreadable;
  }
  marlin::tools::WriteOut("File:             " + Utf8(path) + "\n");
  std::printf("%-18s%ld bytes\n%-18s%s\n", "Content length:", static_cast<long>(length),
              "Content SHA-1:", digest.c_str());
  return kDone;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(stderr, kUsage);
  const std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "/?") return Usage(stdout, kDone);
  if (command == "gly") return ShowSignatureFile(argc, argv);
  if (command == "verify") return VerifyDocuments();
  if (command == "content") return ShowContent();
  std::fprintf(stderr, "marlin: unknown command '%s'\n", argv[1]);
  return Usage(stderr, kUsage);
}
