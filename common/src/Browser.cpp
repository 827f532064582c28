#include <marlin/Browser.h>

#include <marlin/ScopedHandle.h>

#include <shellapi.h>

namespace marlin {
namespace {

// A small web page that exists only while the shell is asked which program opens such pages. It
// lives in the user's temporary folder, which, unlike the Windows folder, every user may write.
class ProbePage {
 public:
  ProbePage() {
    char folder[MAX_PATH] = {};
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder) return;
    path_ = std::string(folder) + "temphtm.htm";
    ScopedHandle file(CreateFileA(path_.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_TEMPORARY, nullptr));
    if (!file.IsValid()) {
      path_.clear();
      return;
    }
    static constexpr char kPage[] = "<HTML><\\HTML>";
    DWORD written = 0;
    WriteFile(file.Get(), kPage, sizeof kPage - 1, &written, nullptr);
  }
  ~ProbePage() {
    if (!path_.empty()) DeleteFileA(path_.c_str());
  }
  ProbePage(const ProbePage&) = delete;
  ProbePage& operator=(const ProbePage&) = delete;

  // Empty when the page could not be written.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

bool OpenInBrowser(HWND owner, const std::string& address) {
  char windows[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryA(windows, sizeof windows);
  if (length == 0 || length >= sizeof windows) windows[0] = '\0';

  // The browser is the program the shell opens web pages with. It is started with the address as
  // its argument rather than the address handed to the shell, so that only a web browser, never
  // another handler of the address's scheme, gets it.
  const ProbePage probe;
  if (probe.Path().empty()) return false;
  char browser[MAX_PATH] = {};
  if (reinterpret_cast<INT_PTR>(FindExecutableA(probe.Path().c_str(), windows, browser)) <= 32)
    return false;
  return reinterpret_cast<INT_PTR>(ShellExecuteA(owner, "open", browser, address.c_str(),
                                                 windows[0] ? windows : nullptr, SW_SHOWNORMAL)) >
         32;
}

}  // namespace marlin
