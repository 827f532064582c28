#include "Handheld.h"

#include "Defaults.h"
#include "WizardData.h"

#include <marlin/ByteOrder.h>
#include <marlin/RegKey.h>
#include <marlin/ScopedHandle.h>
#include <marlin/ScopedModule.h>

#include <shellapi.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace wizard {
namespace {

constexpr char kPalmDesktopKey[] = "Software\\U.S. Robotics\\Pilot Desktop\\Core";
constexpr char kCeSyncObjectKey[] =
    "Software\\Microsoft\\Windows CE Services\\Services\\Synchronization\\Objects\\LumedaSig";

// The Palm desktop folder's value holds at most this many bytes with its terminator.
constexpr DWORD kPalmPathSize = 261;

// The creator of the product's conduit and Palm application.
constexpr char kCreator[] = "sti1";

// The Palm desktop libraries are C interfaces with the Windows calling convention (__stdcall on
// 32-bit Windows). Results whose width differs between their releases are taken as short, so
// that whatever the library leaves in the upper half of the result register is never read.
//
// condmgr.dll: 0 when a conduit with the creator is registered; may hand back a global memory
// block (the conduit's record) that the caller frees.
using CmGetConduitByCreatorFn = long(WINAPI*)(const char* creator, HANDLE* record);
// condmgr.dll: registers the conduit the record (an HGLOBAL the caller keeps) describes; 0 on
// success.
using CmInstallConduitFn = long(WINAPI*)(HANDLE record);
// instaide.dll: the number of HotSync users.
using PltGetUserCountFn = short(WINAPI*)();
// instaide.dll: the name of user `index` into `name`, whose capacity `size` gives; negative on
// failure.
using PltGetUserFn = short(WINAPI*)(unsigned index, char* name, short* size);
// instaide.dll: queues `file` for the user's next HotSync; 0 on success.
using PltInstallFileFn = int(WINAPI*)(const char* user, const char* file);
// hsapi.dll: 0 stops the HotSync manager, 2 starts it again; the result says nothing useful.
using HsSetAppStatusFn = int(WINAPI*)(int status, unsigned long flags);

constexpr int kHotSyncStop = 0;
constexpr int kHotSyncRestart = 2;

// The conduit's record for CmInstallConduit: header, creator, conduit type, the offsets of its
// seven texts, then the texts themselves.
constexpr uint32_t kConduitRecordVersion = 100;
constexpr uint32_t kConduitRecordSize = 84;
constexpr uint32_t kConduitRecordTextsAt = 52;
constexpr size_t kCreatorFieldSize = 8;
constexpr uint32_t kApplicationConduit = 2;
constexpr const char* kConduitTexts[] = {"signcond.dll", "Sign", "", "", "", "Signature", ""};

std::string Join(const std::string& folder, const char* name) {
  if (!folder.empty() && folder.back() == '\\') return folder + name;
  return folder + "\\" + name;
}

// Paths handed to the ANSI file functions must fit MAX_PATH with their terminator.
bool FitsWin32(const std::string& path) { return path.size() < MAX_PATH; }

bool FileExists(const std::string& path) {
  if (!FitsWin32(path)) return false;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ReadInstallFolder(std::string* path) {
  char value[kInstallPathSize];
  if (!ReadInstallPath(value) || !value[0]) return false;
  *path = value;
  return true;
}

// A library by its full path only, never by a search; its own dependencies are looked for in its
// folder first, as they are when the Palm desktop loads it.
marlin::ScopedModule LoadByPath(const std::string& path) {
  if (!FitsWin32(path)) return marlin::ScopedModule();
  return marlin::ScopedModule(LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

// The two folders every Palm step works in.
struct PalmFolders {
  std::string desktop;  // the Palm desktop's folder
  std::string install;  // the installation folder

  bool Read() { return ReadPalmDesktopPath(&desktop) && ReadInstallFolder(&install); }

  std::string ConduitManager() const { return Join(desktop, "condmgr.dll"); }
  std::string InstallAide() const { return Join(desktop, "instaide.dll"); }
  std::string ConduitTarget() const { return Join(desktop, "signcond.dll"); }
  std::string ApplicationTarget() const { return Join(Join(desktop, "Add-on"), "signature.prc"); }
  std::string ConduitSource() const { return Join(Join(install, "Palm"), "signcond.dll"); }
  std::string ApplicationSource() const { return Join(Join(install, "Palm"), "signature.prc"); }
  std::string HotSyncControl() const { return Join(Join(install, "Palm"), "hsapi.dll"); }
};

// Asks the conduit manager for the product's conduit and frees the record it may hand back.
long AskForConduit(CmGetConduitByCreatorFn getConduit) {
  HANDLE record = nullptr;
  const long result = getConduit(kCreator, &record);
  const marlin::GlobalBlock owned(static_cast<HGLOBAL>(record));
  return result;
}

// The conduit's record in a new movable block; empty without memory.
marlin::GlobalBlock BuildConduitRecord() {
  marlin::GlobalBlock block;
  if (!block.AllocateZeroed(kConduitRecordSize)) return block;
  bool written = false;
  {
    const marlin::GlobalLockGuard lock(block.Get());
    if (lock.Bytes() && lock.Size() >= kConduitRecordSize) {
      marlin::ByteWriter out(lock.Bytes(), kConduitRecordSize);
      char creator[kCreatorFieldSize] = {};
      std::memcpy(creator, kCreator, sizeof kCreator);
      out.WriteU32(kConduitRecordVersion)
          .WriteU32(kConduitRecordSize)
          .WriteU32(1)
          .WriteBytes(creator, sizeof creator)
          .WriteU32(kApplicationConduit);
      // Each text starts where the previous one's terminator ends.
      uint32_t offset = kConduitRecordTextsAt;
      for (const char* text : kConduitTexts) {
        out.WriteU32(offset);
        offset += static_cast<uint32_t>(std::strlen(text) + 1);
      }
      for (const char* text : kConduitTexts) out.WriteBytes(text, std::strlen(text) + 1);
      written = out.Ok() && out.Offset() == kConduitRecordSize;
    }
  }
  if (!written) block.Reset();
  return block;
}

// Tells the HotSync manager through the product's control library, when it is there.
bool SetHotSyncStatus(const std::string& library, int status) {
  const marlin::ScopedModule hsapi = LoadByPath(library);
  const auto setStatus = hsapi.Export<HsSetAppStatusFn>("HsSetAppStatus");
  if (!setStatus) return false;
  setStatus(status, 0);
  return true;
}

// Keeps the HotSync manager stopped while the Palm desktop's files and conduit registry change,
// and starts it again when it goes, whether the installation succeeded or not: a user whose
// installation failed still synchronises the rest of the handheld.
class HotSyncPause {
 public:
  explicit HotSyncPause(std::string library)
      : library_(std::move(library)), stopped_(SetHotSyncStatus(library_, kHotSyncStop)) {}
  ~HotSyncPause() {
    if (stopped_) SetHotSyncStatus(library_, kHotSyncRestart);
  }
  HotSyncPause(const HotSyncPause&) = delete;
  HotSyncPause& operator=(const HotSyncPause&) = delete;

 private:
  std::string library_;
  bool stopped_;
};

// Files a step copies into the Palm desktop's folders. Unless the step keeps them, they are
// removed again when it goes, so that a failed step leaves no copy behind that would later pass
// for an installation.
class CopiedFiles {
 public:
  CopiedFiles() = default;
  ~CopiedFiles() {
    for (const std::string& file : files_) DeleteFileA(file.c_str());
  }
  CopiedFiles(const CopiedFiles&) = delete;
  CopiedFiles& operator=(const CopiedFiles&) = delete;

  // Copies `source` to `target` unless `target` exists already, which is never replaced. True
  // when `target` exists afterwards.
  bool CopyIfMissing(const std::string& source, const std::string& target) {
    if (!FitsWin32(source) || !FitsWin32(target)) return false;
    if (CopyFileA(source.c_str(), target.c_str(), TRUE)) {
      files_.push_back(target);
      return true;
    }
    return FileExists(target);
  }

  void Keep() { files_.clear(); }

 private:
  std::vector<std::string> files_;
};

// Places the conduit in the Palm desktop's folder and registers it. Its library is copied first,
// so that a registered conduit never lacks it: once registered, the conduit is not installed
// again, and a library missing then would stay missing.
bool RegisterConduit(const marlin::ScopedModule& conduitManager, const PalmFolders& folders) {
  CopiedFiles copied;
  if (!copied.CopyIfMissing(folders.ConduitSource(), folders.ConduitTarget())) return false;
  const auto installConduit = conduitManager.Export<CmInstallConduitFn>("CmInstallConduit");
  if (!installConduit) return false;
  const marlin::GlobalBlock record = BuildConduitRecord();
  if (!record || installConduit(record.Get()) != 0) return false;
  copied.Keep();
  return true;
}

// Hands the application file, already in the Add-on folder, to the Palm desktop for the next
// HotSync: queued for the one user, or opened through the shell so that the install tool asks
// which user gets it.
bool QueueApplication(HWND owner, const PalmFolders& folders) {
  const marlin::ScopedModule installAide = LoadByPath(folders.InstallAide());
  const auto getUserCount = installAide.Export<PltGetUserCountFn>("PltGetUserCount");
  if (!getUserCount) return false;
  const std::string application = folders.ApplicationTarget();
  if (getUserCount() != 1) {
    return reinterpret_cast<INT_PTR>(ShellExecuteA(owner, "open", application.c_str(), nullptr,
                                                   nullptr, SW_SHOWNORMAL)) > 32;
  }
  const auto getUser = installAide.Export<PltGetUserFn>("PltGetUser");
  const auto installFile = installAide.Export<PltInstallFileFn>("PltInstallFile");
  if (!getUser || !installFile) return false;
  char user[kTextSize] = {};
  short size = static_cast<short>(sizeof user);
  if (getUser(0, user, &size) < 0 || !std::memchr(user, '\0', sizeof user)) return false;
  return installFile(user, application.c_str()) == 0;
}

// Only names that end in ".pps": a search for "*.pps" also matches longer extensions through
// their short names on Windows.
bool IsPointFileName(const char* name) {
  const size_t length = std::strlen(name);
  return length > 4 && lstrcmpiA(name + length - 4, ".pps") == 0;
}

}  // namespace

bool ReadPalmDesktopPath(std::string* path) {
  marlin::RegKey key;
  if (key.Open(HKEY_CURRENT_USER, kPalmDesktopKey, KEY_READ) != ERROR_SUCCESS) return false;
  // One byte more than the value may take: the reader cuts a value stored without its terminator
  // to fit, and a cut path would name another folder.
  char value[kPalmPathSize + 1];
  if (!key.ReadText("Path", value, sizeof value)) return false;
  const size_t length = std::strlen(value);
  if (length == 0 || length >= kPalmPathSize) return false;
  path->assign(value, length);
  return true;
}

bool PalmInstalled() {
  PalmFolders folders;
  if (!folders.Read()) return false;
  bool registered = false;
  {
    const marlin::ScopedModule conduitManager = LoadByPath(folders.ConduitManager());
    const auto getConduit = conduitManager.Export<CmGetConduitByCreatorFn>("CmGetConduitByCreator");
    registered = getConduit && AskForConduit(getConduit) == 0;
  }
  return registered && FileExists(folders.ApplicationTarget());
}

PalmInstall InstallPalm(HWND owner) {
  PalmFolders folders;
  if (!folders.Read()) return PalmInstall::kFailed;
  marlin::ScopedModule conduitManager = LoadByPath(folders.ConduitManager());
  const auto getConduit = conduitManager.Export<CmGetConduitByCreatorFn>("CmGetConduitByCreator");
  if (!getConduit) return PalmInstall::kFailed;

  const HotSyncPause pause(folders.HotSyncControl());
  bool installing = false;
  if (AskForConduit(getConduit) != 0) {
    installing = true;
    if (!RegisterConduit(conduitManager, folders)) return PalmInstall::kFailed;
  }
  conduitManager.Reset();

  if (!FileExists(folders.ApplicationTarget())) {
    installing = true;
    CopiedFiles copied;
    if (!copied.CopyIfMissing(folders.ApplicationSource(), folders.ApplicationTarget()) ||
        !QueueApplication(owner, folders))
      return PalmInstall::kFailed;
    copied.Keep();
  }
  return installing ? PalmInstall::kInstalled : PalmInstall::kNothingToInstall;
}

bool CeInstalled() {
  marlin::RegKey key;
  return key.Open(HKEY_LOCAL_MACHINE, kCeSyncObjectKey, KEY_READ) == ERROR_SUCCESS;
}

CeInstallerStart StartCeInstaller(HWND owner) {
  std::string install;
  if (!ReadInstallFolder(&install)) return CeInstallerStart::kNoInstallFolder;
  const std::string installer = Join(install, "CEsetup.exe");
  if (!FitsWin32(installer)) return CeInstallerStart::kNotStarted;
  // Started in its own folder, where it finds whatever it ships beside it.
  const INT_PTR result = reinterpret_cast<INT_PTR>(
      ShellExecuteA(owner, "open", installer.c_str(), nullptr, install.c_str(), SW_SHOWNORMAL));
  return result > 32 ? CeInstallerStart::kStarted : CeInstallerStart::kNotStarted;
}

bool FindDeliveredSignature(std::string* path) {
  std::string install;
  if (!ReadInstallFolder(&install)) return false;
  const std::string folder = Join(install, "GLYi");
  const std::string pattern = Join(folder, "*.pps");
  if (!FitsWin32(pattern)) return false;
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  const marlin::ScopedFindHandle closer(search);
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !IsPointFileName(found.cFileName))
      continue;
    // The path goes into the wizard's device file field; one that does not fit is never taken.
    std::string candidate = Join(folder, found.cFileName);
    if (candidate.size() >= kTextSize) continue;
    *path = std::move(candidate);
    return true;
  } while (FindNextFileA(search, &found));
  return false;
}

}  // namespace wizard
