// Shows one of the system's windows as a user would see it and saves it as a BMP file:
//   marlin_screenshots <scene> <file.bmp>
// build.sh screenshots turns the files into the PNG pictures under docs/.
#include "GuiDriver.h"
#include "MarlinTk.h"
#include "Screenshot.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace marlin_testing;

// The signature file dialog with a remembered password: every control shows something.
bool SignatureFileDialog(const std::string& out) {
  char path[520] = "C:\\Users\\Jane\\Documents\\Lumeda\\jane.gly";
  char password[250] = "remembered";
  int remember = 1;
  ModalCall call([&] { return GetValidatedGLYFile(nullptr, path, 250, password, 250, &remember); });
  HWND dialog = WaitForWindow("Lumeda Signature File Selection");
  if (!dialog) return false;
  const bool saved = SaveWindowBitmap(dialog, out);
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  call.Result();
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: marlin_screenshots <scene> <file.bmp>\n");
    return 2;
  }
  const std::string scene = argv[1];
  bool saved = false;
  if (scene == "dialog106")
    saved = SignatureFileDialog(argv[2]);
  else {
    std::fprintf(stderr, "unknown scene %s\n", argv[1]);
    return 2;
  }
  return saved ? 0 : 1;
}
