// marlin_demo.exe: the demo's two jobs inside the Wine prefix the demo installed the system into.
//
//   marlin_demo letter <file>                      writes the sample letter
//   marlin_demo prepare                            imports the signing macro into the normal
//                                                  template, as a user does once in Word
//   marlin_demo story <letter> <picture folder>    runs the whole story on the installed system
#include "DemoStory.h"
#include "SampleLetter.h"
#include "SigningMacro.h"

#include <marlin/Settings.h>

#include <objbase.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: marlin_demo letter <file>\n"
               "       marlin_demo prepare\n"
               "       marlin_demo story <letter> <picture folder>\n");
  return 2;
}

int WriteLetter(const char* path) {
  const std::string narrow(path);
  std::wstring error;
  if (demo::WriteSampleLetter(std::wstring(narrow.begin(), narrow.end()), &error)) return 0;
  std::fprintf(stderr, "cannot write the sample letter %s\n", path);
  return 1;
}

bool InstallFolder(std::string* folder) {
  if (marlin::GetSettingString("InstallPath", folder) && !folder->empty()) return true;
  std::fprintf(stderr, "the system is not installed (no InstallPath setting)\n");
  return false;
}

int Prepare() {
  std::string install;
  if (!InstallFolder(&install)) return 1;
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  std::string error;
  const bool imported = demo::ImportSigningMacro(install, &error);
  CoUninitialize();
  if (imported) return 0;
  std::fprintf(stderr, "cannot import the signing macro: %s\n", error.c_str());
  return 1;
}

int RunStory(const char* letter, const char* pictures) {
  demo::DemoPaths paths;
  if (!InstallFolder(&paths.install)) return 1;
  paths.letter = letter;
  paths.pictures = pictures;
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  const int result = demo::DemoStory(paths).Run();
  CoUninitialize();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "letter") == 0) return WriteLetter(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "prepare") == 0) return Prepare();
  if (argc == 4 && std::strcmp(argv[1], "story") == 0) return RunStory(argv[2], argv[3]);
  return Usage();
}
