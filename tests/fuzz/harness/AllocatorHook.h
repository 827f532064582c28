// Puts every block the fuzzed code allocates into the guarded arena, so that an overrun of a
// working buffer faults just as an overrun of the input does.
//
// The readers are linked statically into the fuzz program, so all their allocations go through
// the program's import table: the C runtime's malloc family (operator new and delete of the
// statically linked C++ runtime end there too), the HeapAlloc family and the fixed LocalAlloc and
// GlobalAlloc blocks. Install patches those entries; system DLLs keep their own imports and are
// not affected. A pointer the arena does not own (allocated before the patch, or by a system DLL
// and handed over) is passed on to the real function, so either kind may be freed either way.
//
// Global blocks: GlobalAlloc gives the guarded block's address as its handle, and the hooked
// GlobalLock, GlobalSize and the rest answer for it. Such a handle must never reach a system DLL,
// whose own GlobalLock and GlobalSize do not know it: ole32 and oleaut32 (CreateStreamOnHGlobal
// with a block of the caller, GetHGlobalFromStream, OleLoadPicture) would see a block of size 0.
// None of the fuzzed readers hands a block of its own to them: the image classes and the BMP
// reader keep their blocks to themselves and to GDI calls that take plain pointers, and the
// control's streams are made by ole32 itself (CreateStreamOnHGlobal without a block), so ole32
// allocates those with its own import and they stay real. Movable LocalAlloc blocks stay real for
// the same reason (system APIs that free them with LocalFree).
#pragma once

namespace fuzz {

class AllocatorHook {
 public:
  AllocatorHook() = delete;

  // Patches the program's import table once; later calls do nothing. False when no allocator
  // entry was found (the harness then cannot catch overruns of working buffers).
  static bool Install();
  // How many import entries were patched.
  static int PatchedEntries();
};

}  // namespace fuzz
