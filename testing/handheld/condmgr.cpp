// A stand-in condmgr.dll, the Palm desktop's conduit manager, for the wizard's tests. Registered
// conduits are kept in "conduits.txt" in the library's own folder (the test's Palm desktop
// folder), one line each: the creator and, in hexadecimal, the record it was installed with. So a
// registration outlasts the library being loaded and freed, as the real conduit registry does.
#include "StandInLog.h"

#include <marlin/ByteOrder.h>
#include <marlin/ScopedHandle.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern "C" {
long WINAPI CmGetConduitByCreator(const char* creator, HANDLE* record);
long WINAPI CmInstallConduit(HANDLE record);
}

namespace {

using handheld_standin::Record;
using handheld_standin::ShouldFail;

constexpr long kFailure = -1;  // also: no conduit with that creator
constexpr long kAlreadyRegistered = -2;
constexpr long kBadRecord = -3;

// The record's creator field and the size field before it.
constexpr size_t kSizeAt = 4;
constexpr size_t kCreatorAt = 12;
constexpr size_t kCreatorSize = 8;

std::string RegistryFile() {
  const std::string folder =
      handheld_standin::FolderOf(reinterpret_cast<const void*>(&CmInstallConduit));
  return folder.empty() ? std::string() : folder + "\\conduits.txt";
}

// The record hex of the conduit with `creator`; false when none is registered.
bool FindConduit(const std::string& creator, std::string* recordHex) {
  std::ifstream registry(RegistryFile());
  for (std::string line; std::getline(registry, line);) {
    const size_t space = line.find(' ');
    if (space != std::string::npos && line.compare(0, space, creator) == 0) {
      *recordHex = line.substr(space + 1);
      return true;
    }
  }
  return false;
}

int Nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes up to the first pair that is not hexadecimal (a hand-edited registry file may hold
// anything).
std::vector<BYTE> FromHex(const std::string& hex) {
  std::vector<BYTE> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int high = Nibble(hex[i]), low = Nibble(hex[i + 1]);
    if (high < 0 || low < 0) break;
    bytes.push_back(static_cast<BYTE>(high * 16 + low));
  }
  return bytes;
}

}  // namespace

long WINAPI CmGetConduitByCreator(const char* creator, HANDLE* record) {
  const std::string name = creator ? creator : "(null)";
  std::string line = "CmGetConduitByCreator creator=" + name;
  std::string recordHex;
  long result = kFailure;
  if (creator && !ShouldFail("CmGetConduitByCreator") && FindConduit(name, &recordHex)) {
    result = 0;
    // The conduit's record, in a block the caller frees.
    const std::vector<BYTE> bytes = FromHex(recordHex);
    marlin::GlobalBlock block;
    if (record && block.AllocateZeroed(bytes.size())) {
      const marlin::GlobalLockGuard lock(block.Get());
      if (lock.Bytes() && !bytes.empty()) std::memcpy(lock.Bytes(), bytes.data(), bytes.size());
      *record = block.Take();
      char handle[32];
      wsprintfA(handle, " handle=%p", *record);
      line += handle;
    }
  }
  Record(line);
  return result;
}

long WINAPI CmInstallConduit(HANDLE record) {
  const SIZE_T size = record ? GlobalSize(record) : 0;
  const marlin::GlobalLockGuard lock(record);
  const BYTE* bytes = lock.Bytes();
  // A movable block's handle is not its address.
  const bool movable = bytes && static_cast<const void*>(bytes) != record;
  Record(std::string("CmInstallConduit movable=") + (movable ? "1" : "0") +
         " record=" + handheld_standin::Hex(bytes, bytes ? size : 0));
  if (ShouldFail("CmInstallConduit")) return kFailure;
  if (!bytes || size < kCreatorAt + kCreatorSize) return kBadRecord;
  const uint32_t declared = marlin::LoadU32LE(bytes + kSizeAt);
  const void* end = std::memchr(bytes + kCreatorAt, '\0', kCreatorSize);
  if (declared < kCreatorAt + kCreatorSize || declared > size || !end) return kBadRecord;
  const std::string creator(reinterpret_cast<const char*>(bytes + kCreatorAt));
  std::string known;
  if (creator.empty() || FindConduit(creator, &known)) return kAlreadyRegistered;
  std::ofstream registry(RegistryFile(), std::ios::app);
  registry << creator << ' ' << handheld_standin::Hex(bytes, declared) << '\n';
  return registry ? 0 : kFailure;
}
