// Memory blocks that end exactly where an inaccessible page begins, so that a read or write one
// byte past a block faults at once instead of going unnoticed.
//
// One large reservation holds every block: a block is a run of committed read-write pages
// followed by one committed PAGE_NOACCESS guard page, and its data is placed against the guard.
// Freed blocks are made inaccessible (a use after free faults too) and kept for later blocks of
// the same page count, so that a long run does not commit memory without end; past a budget their
// pages are decommitted.
//
// Blocks are not padded to 16 bytes: an object of a type lives in a block whose size is a multiple
// of the type's alignment, so a block placed against a page boundary is aligned for any type it
// holds, and an overrun of even one byte is caught.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace fuzz {

class GuardedArena {
 public:
  // The arena of the process; reserved on first use.
  static GuardedArena& Instance();

  // A block of `size` bytes ending at a guard page, or null when the arena is exhausted. Size 0
  // gives the start of a guard page: any access faults.
  void* Allocate(size_t size);
  // `block` must be a block of this arena (Owns).
  void Free(void* block);
  bool Owns(const void* block) const;
  // The size asked for when `block` was allocated.
  size_t SizeOf(const void* block) const;

  // The guard page after `block`: where an overrun of it faults.
  const void* GuardOf(const void* block) const;
  // True when `address` lies on one of the arena's guard pages or on a free block's pages.
  bool IsGuardAddress(const void* address) const;

  // Bytes in blocks not yet freed: what a leak of the fuzzed code makes grow.
  size_t LiveBytes() const { return liveBytes_; }
  size_t LiveBlocks() const { return liveBlocks_; }

  GuardedArena(const GuardedArena&) = delete;
  GuardedArena& operator=(const GuardedArena&) = delete;

 private:
  struct Slot;

  GuardedArena();
  Slot* SlotOf(const void* block) const;
  Slot* NewSlot(size_t pages);
  Slot* ReuseSlot(size_t pages);
  bool CommitTail(Slot* slot, size_t pages);

  CRITICAL_SECTION lock_;
  BYTE* base_ = nullptr;
  size_t reservedPages_ = 0;
  size_t nextPage_ = 0;
  // For each page of the arena, the slot whose block starts on it (index + 1; 0 for none).
  uint32_t* pageSlot_ = nullptr;
  Slot* slots_ = nullptr;
  size_t slotCount_ = 0;
  size_t slotCapacity_ = 0;
  // Free slots by page count (exact for small ones, one list for the rest).
  static constexpr size_t kSmallLists = 64;
  uint32_t freeSmall_[kSmallLists + 1] = {};
  uint32_t freeLarge_ = 0;
  size_t cachedCommitted_ = 0;
  volatile size_t liveBytes_ = 0;
  volatile size_t liveBlocks_ = 0;
};

}  // namespace fuzz
