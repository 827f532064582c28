// Whole files on disk.
#include "WholeFile.h"

#include <windows.h>

#include <algorithm>

#include <marlin/ScopedHandle.h>

namespace wordhost {

namespace {

// Windows' own words for the last error, without the line break it ends with.
std::wstring LastErrorText() {
  // Read first, because the calls below can replace the thread's last error.
  DWORD code = GetLastError();
  wchar_t* text = nullptr;
  // Windows allocates the buffer and stores its address in `text`, hence the cast and the
  // LocalFree. Inserts are ignored because no arguments are passed for them.
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = text ? std::wstring(text, length) : std::wstring();
  if (text) LocalFree(text);
  // The full stop goes too, since Fail puts the words in brackets and adds its own.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.'))
    message.pop_back();
  if (message.empty()) message = L"error " + std::to_wstring(code);
  return message;
}

// Call it straight after the Windows call that failed, before another changes the last error. It
// returns false so that callers can return its result directly.
bool Fail(std::wstring* error, const std::wstring& what) {
  if (error) *error = what + L" (" + LastErrorText() + L").";
  return false;
}

std::wstring FolderOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  // The slash is kept so that "C:\a.doc" gives the root "C:\" and not "C:", which means the
  // current folder on that drive.
  return slash == std::wstring::npos ? L"." : path.substr(0, slash + 1);
}

bool WriteAll(HANDLE file, const std::vector<uint8_t>& bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    // At most 1 MiB goes out per call, and the loop resumes after whatever was written: 2.5 MiB
    // takes at least three calls.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - written, 1 << 20));
    DWORD done = 0;
    if (!WriteFile(file, bytes.data() + written, chunk, &done, nullptr) || done == 0) return false;
    written += done;
  }
  // Flushed before the caller renames the file, so a failure to reach the disk is reported while
  // the old file is still in place.
  return FlushFileBuffers(file) != FALSE;
}

// The caller sizes the buffer to the bytes it expects; it is cut down if the file ends sooner.
bool ReadAll(HANDLE file, std::vector<uint8_t>* bytes) {
  size_t read = 0;
  while (read < bytes->size()) {
    DWORD done = 0;
    DWORD chunk = static_cast<DWORD>(bytes->size() - read);
    if (!ReadFile(file, bytes->data() + read, chunk, &done, nullptr)) return false;
    if (done == 0) {  // the file shrank while being read
      bytes->resize(read);
      return true;
    }
    read += done;
  }
  return true;
}

// A file made beside the document for its new contents; removed unless Keep is called.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::wstring& folder) {
    wchar_t path[MAX_PATH];
    // With 0 as its number, GetTempFileNameW picks an unused name and creates the file. If it
    // fails, path_ stays empty and Made returns false.
    if (GetTempFileNameW(folder.c_str(), L"whd", 0, path)) path_ = path;
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!path_.empty()) DeleteFileW(path_.c_str());
  }

  bool Made() const { return !path_.empty(); }
  const std::wstring& path() const { return path_; }
  // The destructor deletes only a file whose path is still held.
  void Keep() { path_.clear(); }

 private:
  std::wstring path_;
};

// Makes `folder` after the folders above it, from the deepest one that exists down.
bool MakeFolder(const std::wstring& folder) {
  if (folder.empty()) return true;
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  // A file that already has this name counts as failure.
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const size_t up = folder.find_last_of(L"\\/");
  // For "C:\a\b" with only "C:\" there, the calls go up to "C:", which exists, then make "C:\a"
  // and "C:\a\b" on the way back.
  if (up != std::wstring::npos && !MakeFolder(folder.substr(0, up))) return false;
  // Another process may make the folder after the check above; that counts as success.
  return CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace

bool ReadWholeFile(const std::wstring& path, uint64_t maxBytes, std::vector<uint8_t>* bytes,
                   const std::wstring& what, const std::wstring& tooLarge, std::wstring* error) {
  marlin::ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size;
  if (!file.IsValid() || !GetFileSizeEx(file.Get(), &size)) return Fail(error, what);
  // Checked before the buffer is allocated. No Windows call has failed here, so the message
  // carries no system error.
  if (static_cast<uint64_t>(size.QuadPart) > maxBytes) {
    if (error) *error = tooLarge;
    return false;
  }
  bytes->assign(static_cast<size_t>(size.QuadPart), 0);
  return ReadAll(file.Get(), bytes) || Fail(error, what);
}

bool MakeFolderOf(const std::wstring& path, const std::wstring& what, std::wstring* error) {
  const size_t end = path.find_last_of(L"\\/");
  // A bare file name has no folder to make and succeeds at once.
  return end == std::wstring::npos || MakeFolder(path.substr(0, end)) || Fail(error, what);
}

bool WriteWholeFile(const std::wstring& path, const std::vector<uint8_t>& bytes,
                    const std::wstring& what, std::wstring* error) {
  // Made in the target's own folder so that the final move is a rename within one volume.
  TemporaryFile temporary(FolderOf(path));
  if (!temporary.Made()) return Fail(error, what);
  {
    // The inner block closes the handle before the move; it is opened without sharing, which would
    // block the rename.
    marlin::ScopedHandle file(CreateFileW(temporary.path().c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid() || !WriteAll(file.Get(), bytes)) return Fail(error, what);
  }
  if (!MoveFileExW(temporary.path().c_str(), path.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return Fail(error, what);
  // The temporary name is gone after the move, so the destructor must not try to delete it. On the
  // failure returns above, the destructor removes the file after Fail has read the error.
  temporary.Keep();
  return true;
}

}  // namespace wordhost
