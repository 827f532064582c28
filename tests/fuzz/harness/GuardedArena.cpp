#include "GuardedArena.h"

#include "FaultReporter.h"

#include <cstring>
#include <new>

namespace fuzz {

namespace {

constexpr size_t kPage = 4096;
// Address space only: pages are committed block by block.
#ifdef _WIN64
constexpr size_t kReserveBytes[] = {size_t{16} << 30, size_t{4} << 30, size_t{1} << 30};
#else
// A 32-bit process has 2 GB of address space in all.
constexpr size_t kReserveBytes[] = {size_t{512} << 20, size_t{256} << 20};
#endif
constexpr size_t kMaxSlots = 256 * 1024;
// Freed blocks keep their pages committed (and inaccessible) up to this many bytes in all.
constexpr size_t kCacheBudget = size_t{48} << 20;

size_t PagesFor(size_t size) { return (size + kPage - 1) / kPage; }

}  // namespace

struct GuardedArena::Slot {
  size_t firstPage;   // the slot's first data page, as an index into the arena
  size_t pages;       // data pages; the guard page follows them
  size_t committed;   // data pages committed, counted back from the guard
  size_t size;        // the block's size while in use
  uint32_t nextFree;  // index + 1 of the next free slot of its list
  bool inUse;
};

GuardedArena& GuardedArena::Instance() {
  // Never destroyed: blocks may be freed by static destructors after main returns.
  static GuardedArena* arena =
      new (VirtualAlloc(nullptr, sizeof(GuardedArena), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE))
          GuardedArena;
  return *arena;
}

GuardedArena::GuardedArena() {
  InitializeCriticalSection(&lock_);
  for (size_t bytes : kReserveBytes) {
    base_ = static_cast<BYTE*>(VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS));
    if (base_) {
      reservedPages_ = bytes / kPage;
      break;
    }
  }
  if (!base_) return;
  pageSlot_ = static_cast<uint32_t*>(VirtualAlloc(nullptr, reservedPages_ * sizeof(uint32_t),
                                                  MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  slots_ = static_cast<Slot*>(
      VirtualAlloc(nullptr, kMaxSlots * sizeof(Slot), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (!pageSlot_ || !slots_) {
    base_ = nullptr;
    return;
  }
  slotCapacity_ = kMaxSlots;
}

bool GuardedArena::Owns(const void* block) const {
  const BYTE* p = static_cast<const BYTE*>(block);
  return base_ && p >= base_ && p < base_ + reservedPages_ * kPage;
}

GuardedArena::Slot* GuardedArena::SlotOf(const void* block) const {
  if (!Owns(block)) return nullptr;
  const size_t page = static_cast<size_t>(static_cast<const BYTE*>(block) - base_) / kPage;
  const uint32_t index = pageSlot_[page];
  if (index == 0) return nullptr;
  Slot* slot = &slots_[index - 1];
  const BYTE* guard = base_ + (slot->firstPage + slot->pages) * kPage;
  if (!slot->inUse || guard - slot->size != block) return nullptr;
  return slot;
}

size_t GuardedArena::SizeOf(const void* block) const {
  EnterCriticalSection(const_cast<CRITICAL_SECTION*>(&lock_));
  const Slot* slot = SlotOf(block);
  const size_t size = slot ? slot->size : 0;
  LeaveCriticalSection(const_cast<CRITICAL_SECTION*>(&lock_));
  return size;
}

const void* GuardedArena::GuardOf(const void* block) const {
  const Slot* slot = SlotOf(block);
  return slot ? base_ + (slot->firstPage + slot->pages) * kPage : nullptr;
}

bool GuardedArena::IsGuardAddress(const void* address) const {
  if (!Owns(address)) return false;
  MEMORY_BASIC_INFORMATION info;
  if (!VirtualQuery(address, &info, sizeof info)) return false;
  return info.State != MEM_COMMIT || info.Protect == PAGE_NOACCESS;
}

GuardedArena::Slot* GuardedArena::NewSlot(size_t pages) {
  if (slotCount_ == slotCapacity_ || nextPage_ + pages + 1 > reservedPages_) return nullptr;
  BYTE* guard = base_ + (nextPage_ + pages) * kPage;
  if (!VirtualAlloc(guard, kPage, MEM_COMMIT, PAGE_NOACCESS)) return nullptr;
  Slot* slot = &slots_[slotCount_++];
  *slot = Slot{nextPage_, pages, 0, 0, 0, false};
  nextPage_ += pages + 1;
  return slot;
}

GuardedArena::Slot* GuardedArena::ReuseSlot(size_t pages) {
  uint32_t* link = pages <= kSmallLists ? &freeSmall_[pages] : &freeLarge_;
  // Large blocks take the first free slot big enough; its unused pages stay inaccessible.
  while (*link) {
    Slot* slot = &slots_[*link - 1];
    if (slot->pages >= pages) {
      *link = slot->nextFree;
      slot->nextFree = 0;
      cachedCommitted_ -= slot->committed * kPage;
      return slot;
    }
    link = &slot->nextFree;
  }
  return nullptr;
}

bool GuardedArena::CommitTail(Slot* slot, size_t pages) {
  if (pages == 0) return true;
  BYTE* tail = base_ + (slot->firstPage + slot->pages - pages) * kPage;
  if (!VirtualAlloc(tail, pages * kPage, MEM_COMMIT, PAGE_READWRITE)) return false;
  // Committing pages that were committed already keeps their protection on some systems.
  DWORD old = 0;
  if (slot->committed > 0 && !VirtualProtect(tail, pages * kPage, PAGE_READWRITE, &old))
    return false;
  if (pages > slot->committed) slot->committed = pages;
  return true;
}

void* GuardedArena::Allocate(size_t size) {
  if (!base_ || size > (reservedPages_ / 4) * kPage) return nullptr;

  const size_t pages = PagesFor(size);
  EnterCriticalSection(&lock_);
  Slot* slot = ReuseSlot(pages);
  if (!slot) slot = NewSlot(pages);
  void* block = nullptr;
  if (slot && CommitTail(slot, pages)) {
    BYTE* guard = base_ + (slot->firstPage + slot->pages) * kPage;
    block = guard - size;
    slot->size = size;
    slot->inUse = true;
    liveBytes_ += size;
    ++liveBlocks_;
    pageSlot_[static_cast<size_t>(static_cast<BYTE*>(block) - base_) / kPage] =
        static_cast<uint32_t>(slot - slots_) + 1;
  }
  LeaveCriticalSection(&lock_);
  return block;
}

void GuardedArena::Free(void* block) {
  EnterCriticalSection(&lock_);
  Slot* slot = SlotOf(block);
  if (!slot) {
    LeaveCriticalSection(&lock_);
    // A block freed twice, or a pointer into a block rather than its start.
    FaultReporter::BadFree(block);
    return;
  }
  pageSlot_[static_cast<size_t>(static_cast<BYTE*>(block) - base_) / kPage] = 0;
  slot->inUse = false;
  liveBytes_ -= slot->size;
  --liveBlocks_;
  slot->size = 0;
  BYTE* first = base_ + slot->firstPage * kPage;
  BYTE* tail = first + (slot->pages - slot->committed) * kPage;
  if (slot->committed > 0) {
    if (cachedCommitted_ + slot->committed * kPage > kCacheBudget) {
      VirtualFree(tail, slot->committed * kPage, MEM_DECOMMIT);
      slot->committed = 0;
    } else {
      // A freed block is inaccessible until it is handed out again: a use after free faults.
      DWORD old = 0;
      VirtualProtect(tail, slot->committed * kPage, PAGE_NOACCESS, &old);
      cachedCommitted_ += slot->committed * kPage;
    }
  }
  uint32_t* list = slot->pages <= kSmallLists ? &freeSmall_[slot->pages] : &freeLarge_;
  slot->nextFree = *list;
  *list = static_cast<uint32_t>(slot - slots_) + 1;
  LeaveCriticalSection(&lock_);
}

}  // namespace fuzz
