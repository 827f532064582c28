#include "AllocatorHook.h"

#include "GuardedArena.h"

#include <windows.h>

#include <cstring>

namespace fuzz {

namespace {

GuardedArena& Arena() { return GuardedArena::Instance(); }

// The real functions, as the import table held them before the patch.
struct RealFunctions {
  void*(__cdecl* malloc)(size_t) = nullptr;
  void*(__cdecl* calloc)(size_t, size_t) = nullptr;
  void*(__cdecl* realloc)(void*, size_t) = nullptr;
  void(__cdecl* free)(void*) = nullptr;
  size_t(__cdecl* msize)(void*) = nullptr;
  LPVOID(WINAPI* heapAlloc)(HANDLE, DWORD, SIZE_T) = nullptr;
  LPVOID(WINAPI* heapReAlloc)(HANDLE, DWORD, LPVOID, SIZE_T) = nullptr;
  BOOL(WINAPI* heapFree)(HANDLE, DWORD, LPVOID) = nullptr;
  SIZE_T(WINAPI* heapSize)(HANDLE, DWORD, LPCVOID) = nullptr;
  HLOCAL(WINAPI* localAlloc)(UINT, SIZE_T) = nullptr;
  HLOCAL(WINAPI* localReAlloc)(HLOCAL, SIZE_T, UINT) = nullptr;
  HLOCAL(WINAPI* localFree)(HLOCAL) = nullptr;
  SIZE_T(WINAPI* localSize)(HLOCAL) = nullptr;
  HGLOBAL(WINAPI* globalAlloc)(UINT, SIZE_T) = nullptr;
  HGLOBAL(WINAPI* globalReAlloc)(HGLOBAL, SIZE_T, UINT) = nullptr;
  HGLOBAL(WINAPI* globalFree)(HGLOBAL) = nullptr;
  SIZE_T(WINAPI* globalSize)(HGLOBAL) = nullptr;
  LPVOID(WINAPI* globalLock)(HGLOBAL) = nullptr;
  BOOL(WINAPI* globalUnlock)(HGLOBAL) = nullptr;
  HGLOBAL(WINAPI* globalHandle)(LPCVOID) = nullptr;
  UINT(WINAPI* globalFlags)(HGLOBAL) = nullptr;
};

RealFunctions& Real() {
  static RealFunctions real;
  return real;
}

// Larger requests fail as if memory were short: no input of the readers justifies them, and a
// length field taken on trust is exactly what they would come from.
constexpr size_t kLargestBlock = size_t{256} << 20;

// A guarded block, or a real one when the arena is exhausted.
void* GuardedOrReal(size_t size) {
  if (size > kLargestBlock) return nullptr;
  void* block = Arena().Allocate(size);
  return block ? block : Real().malloc(size ? size : 1);
}

// A new guarded block with the first bytes of `old`; `old` is freed by the caller.
void* MovedBlock(const void* old, size_t oldSize, size_t size) {
  if (size > kLargestBlock) return nullptr;
  void* block = Arena().Allocate(size);
  if (block && old) std::memcpy(block, old, oldSize < size ? oldSize : size);
  return block;
}

// --- C runtime ---

void* __cdecl HookMalloc(size_t size) { return GuardedOrReal(size); }

void* __cdecl HookCalloc(size_t count, size_t size) {
  if (size && count > static_cast<size_t>(-1) / size) return nullptr;
  void* block = GuardedOrReal(count * size);
  if (block) std::memset(block, 0, count * size);
  return block;
}

void __cdecl HookFree(void* block) {
  if (!block) return;
  if (Arena().Owns(block))
    Arena().Free(block);
  else
    Real().free(block);
}

void* __cdecl HookRealloc(void* old, size_t size) {
  if (old && !Arena().Owns(old)) return Real().realloc(old, size);
  if (old && size == 0) {
    Arena().Free(old);
    return nullptr;
  }
  void* block = MovedBlock(old, old ? Arena().SizeOf(old) : 0, size);
  if (block && old) Arena().Free(old);
  return block;
}

size_t __cdecl HookMsize(void* block) {
  return Arena().Owns(block) ? Arena().SizeOf(block) : Real().msize(block);
}

// --- Heap functions ---

LPVOID WINAPI HookHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
  if (size > kLargestBlock) return nullptr;
  void* block = Arena().Allocate(size);
  if (!block) return Real().heapAlloc(heap, flags, size);
  if (flags & HEAP_ZERO_MEMORY) std::memset(block, 0, size);
  return block;
}

LPVOID WINAPI HookHeapReAlloc(HANDLE heap, DWORD flags, LPVOID old, SIZE_T size) {
  if (!Arena().Owns(old)) return Real().heapReAlloc(heap, flags, old, size);
  const size_t oldSize = Arena().SizeOf(old);
  // A block against its guard page cannot grow or shrink where it is.
  if (flags & HEAP_REALLOC_IN_PLACE_ONLY) return size == oldSize ? old : nullptr;
  void* block = MovedBlock(old, oldSize, size);
  if (!block) return nullptr;
  if ((flags & HEAP_ZERO_MEMORY) && size > oldSize)
    std::memset(static_cast<BYTE*>(block) + oldSize, 0, size - oldSize);
  Arena().Free(old);
  return block;
}

BOOL WINAPI HookHeapFree(HANDLE heap, DWORD flags, LPVOID block) {
  if (!Arena().Owns(block)) return Real().heapFree(heap, flags, block);
  Arena().Free(block);
  return TRUE;
}

SIZE_T WINAPI HookHeapSize(HANDLE heap, DWORD flags, LPCVOID block) {
  return Arena().Owns(block) ? Arena().SizeOf(block) : Real().heapSize(heap, flags, block);
}

// --- Local and global blocks ---

// An arena block moved to a new one of `size` bytes, the bytes past the old size zeroed when
// asked; the old block is freed. Null, the old block kept, without memory.
void* ReAllocated(void* old, size_t size, bool zeroInit) {
  const size_t oldSize = Arena().SizeOf(old);
  void* block = MovedBlock(old, oldSize, size);
  if (!block) return nullptr;
  if (zeroInit && size > oldSize)
    std::memset(static_cast<BYTE*>(block) + oldSize, 0, size - oldSize);
  Arena().Free(old);
  return block;
}

HLOCAL WINAPI HookLocalAlloc(UINT flags, SIZE_T size) {
  if (flags & LMEM_MOVEABLE) return Real().localAlloc(flags, size);
  if (size > kLargestBlock) return nullptr;
  void* block = Arena().Allocate(size);
  if (!block) return Real().localAlloc(flags, size);
  if (flags & LMEM_ZEROINIT) std::memset(block, 0, size);
  return block;
}

HLOCAL WINAPI HookLocalReAlloc(HLOCAL old, SIZE_T size, UINT flags) {
  if (!Arena().Owns(old)) return Real().localReAlloc(old, size, flags);
  if (flags & LMEM_MODIFY) return old;
  return ReAllocated(old, size, (flags & LMEM_ZEROINIT) != 0);
}

HLOCAL WINAPI HookLocalFree(HLOCAL block) {
  if (!Arena().Owns(block)) return Real().localFree(block);
  Arena().Free(block);
  return nullptr;
}

SIZE_T WINAPI HookLocalSize(HLOCAL block) {
  return Arena().Owns(block) ? Arena().SizeOf(block) : Real().localSize(block);
}

HGLOBAL WINAPI HookGlobalAlloc(UINT flags, SIZE_T size) {
  if (size > kLargestBlock) return nullptr;
  void* block = Arena().Allocate(size);
  if (!block) return Real().globalAlloc(flags, size);
  if (flags & GMEM_ZEROINIT) std::memset(block, 0, size);
  return block;
}

HGLOBAL WINAPI HookGlobalReAlloc(HGLOBAL old, SIZE_T size, UINT flags) {
  if (!Arena().Owns(old)) return Real().globalReAlloc(old, size, flags);
  if (flags & GMEM_MODIFY) return old;
  return ReAllocated(old, size, (flags & GMEM_ZEROINIT) != 0);
}

HGLOBAL WINAPI HookGlobalFree(HGLOBAL block) {
  if (!Arena().Owns(block)) return Real().globalFree(block);
  Arena().Free(block);
  return nullptr;
}

SIZE_T WINAPI HookGlobalSize(HGLOBAL block) {
  return Arena().Owns(block) ? Arena().SizeOf(block) : Real().globalSize(block);
}

// A movable block of no bytes cannot be locked; the guarded blocks answer the same for size 0.
LPVOID WINAPI HookGlobalLock(HGLOBAL block) {
  if (!Arena().Owns(block)) return Real().globalLock(block);
  if (Arena().SizeOf(block) == 0) {
    SetLastError(ERROR_DISCARDED);
    return nullptr;
  }
  return block;
}

// As for the last unlock of a movable block: FALSE with no error.
BOOL WINAPI HookGlobalUnlock(HGLOBAL block) {
  if (!Arena().Owns(block)) return Real().globalUnlock(block);
  SetLastError(NO_ERROR);
  return FALSE;
}

HGLOBAL WINAPI HookGlobalHandle(LPCVOID block) {
  return Arena().Owns(block) ? const_cast<LPVOID>(block) : Real().globalHandle(block);
}

UINT WINAPI HookGlobalFlags(HGLOBAL block) {
  return Arena().Owns(block) ? 0 : Real().globalFlags(block);
}

// One import to patch: the DLLs it may come from, its name, the hook and where the real one goes.
struct Patch {
  bool fromCrt;
  const char* name;
  void* hook;
  void** real;
};

template <typename F>
void** RealEntry(F* real) {
  return reinterpret_cast<void**>(real);
}

const Patch* Patches(size_t* count) {
  RealFunctions& r = Real();
  static const Patch patches[] = {
      {true, "malloc", reinterpret_cast<void*>(&HookMalloc), RealEntry(&r.malloc)},
      {true, "calloc", reinterpret_cast<void*>(&HookCalloc), RealEntry(&r.calloc)},
      {true, "realloc", reinterpret_cast<void*>(&HookRealloc), RealEntry(&r.realloc)},
      {true, "free", reinterpret_cast<void*>(&HookFree), RealEntry(&r.free)},
      {true, "_msize", reinterpret_cast<void*>(&HookMsize), RealEntry(&r.msize)},
      {false, "HeapAlloc", reinterpret_cast<void*>(&HookHeapAlloc), RealEntry(&r.heapAlloc)},
      {false, "HeapReAlloc", reinterpret_cast<void*>(&HookHeapReAlloc), RealEntry(&r.heapReAlloc)},
      {false, "HeapFree", reinterpret_cast<void*>(&HookHeapFree), RealEntry(&r.heapFree)},
      {false, "HeapSize", reinterpret_cast<void*>(&HookHeapSize), RealEntry(&r.heapSize)},
      {false, "LocalAlloc", reinterpret_cast<void*>(&HookLocalAlloc), RealEntry(&r.localAlloc)},
      {false, "LocalReAlloc", reinterpret_cast<void*>(&HookLocalReAlloc),
       RealEntry(&r.localReAlloc)},
      {false, "LocalFree", reinterpret_cast<void*>(&HookLocalFree), RealEntry(&r.localFree)},
      {false, "LocalSize", reinterpret_cast<void*>(&HookLocalSize), RealEntry(&r.localSize)},
      {false, "GlobalAlloc", reinterpret_cast<void*>(&HookGlobalAlloc), RealEntry(&r.globalAlloc)},
      {false, "GlobalReAlloc", reinterpret_cast<void*>(&HookGlobalReAlloc),
       RealEntry(&r.globalReAlloc)},
      {false, "GlobalFree", reinterpret_cast<void*>(&HookGlobalFree), RealEntry(&r.globalFree)},
      {false, "GlobalSize", reinterpret_cast<void*>(&HookGlobalSize), RealEntry(&r.globalSize)},
      {false, "GlobalLock", reinterpret_cast<void*>(&HookGlobalLock), RealEntry(&r.globalLock)},
      {false, "GlobalUnlock", reinterpret_cast<void*>(&HookGlobalUnlock),
       RealEntry(&r.globalUnlock)},
      {false, "GlobalHandle", reinterpret_cast<void*>(&HookGlobalHandle),
       RealEntry(&r.globalHandle)},
      {false, "GlobalFlags", reinterpret_cast<void*>(&HookGlobalFlags), RealEntry(&r.globalFlags)},
  };
  *count = sizeof patches / sizeof patches[0];
  return patches;
}

bool IsCrtDll(const char* name) {
  return lstrcmpiA(name, "msvcrt.dll") == 0 || lstrcmpiA(name, "ucrtbase.dll") == 0 ||
         _strnicmp(name, "api-ms-win-crt-heap-", 20) == 0;
}

bool IsKernelDll(const char* name) {
  return lstrcmpiA(name, "kernel32.dll") == 0 || _strnicmp(name, "api-ms-win-core-heap-", 21) == 0;
}

bool WriteEntry(void** entry, void* value) {
  DWORD old = 0;
  if (!VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &old)) return false;
  *entry = value;
  VirtualProtect(entry, sizeof *entry, old, &old);
  return true;
}

int PatchImports() {
  auto* image = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(image);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!directory.VirtualAddress) return 0;
  size_t count = 0;
  const Patch* patches = Patches(&count);
  int patched = 0;
  for (auto* dll = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(image + directory.VirtualAddress);
       dll->Name; ++dll) {
    const char* dllName = reinterpret_cast<const char*>(image + dll->Name);
    const bool crt = IsCrtDll(dllName);
    if (!crt && !IsKernelDll(dllName)) continue;
    if (!dll->OriginalFirstThunk) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(image + dll->OriginalFirstThunk);
    auto* entries = reinterpret_cast<IMAGE_THUNK_DATA*>(image + dll->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++entries) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(image + names->u1.AddressOfData);
      const char* name = reinterpret_cast<const char*>(byName->Name);
      for (size_t i = 0; i < count; ++i) {
        if (patches[i].fromCrt != crt || std::strcmp(patches[i].name, name) != 0) continue;
        void** entry = reinterpret_cast<void**>(&entries->u1.Function);
        if (!*patches[i].real) *patches[i].real = *entry;
        if (WriteEntry(entry, patches[i].hook)) ++patched;
      }
    }
  }
  return patched;
}

int& Patched() {
  static int patched = -1;
  return patched;
}

}  // namespace

bool AllocatorHook::Install() {
  if (Patched() < 0) {
    GuardedArena::Instance();  // reserved before any hook can ask for it
    Patched() = PatchImports();
  }
  return Patched() > 0 && Real().malloc && Real().free;
}

int AllocatorHook::PatchedEntries() { return Patched() < 0 ? 0 : Patched(); }

}  // namespace fuzz
