// Readers with deliberate faults, for the harness's own tests: each must be caught and its input
// saved. Reachable by name only, never part of "all".
#include "../harness/Target.h"

#include "CryptoLayer.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace fuzz {

namespace {

// Reads one byte past the input.
class InputOverrun final : public Target {
 public:
  std::vector<Bytes> Seeds() override { return {Bytes{1, 2, 3, 4, 5}}; }
  void Run(const uint8_t* data, size_t size) override {
    sink_ = static_cast<const volatile uint8_t*>(data)[size];
  }

 private:
  volatile uint8_t sink_ = 0;
};

// Writes one byte past a block it allocated with malloc.
class BlockOverrun final : public Target {
 public:
  std::vector<Bytes> Seeds() override { return {Bytes{9, 8, 7}}; }
  void Run(const uint8_t* /*data*/, size_t size) override {
    auto* block = static_cast<volatile uint8_t*>(std::malloc(size + 10));
    block[size + 10] = 0;
    std::free(const_cast<uint8_t*>(block));
  }
};

// Decrypts into a working block too small for the cipher's whole blocks: the provider writes
// past it, as a reader that trusts a stored length would let it.
class DecryptOverrun final : public Target {
 public:
  std::vector<Bytes> Seeds() override { return {Bytes(12, 0x5A)}; }
  void Run(const uint8_t* data, size_t size) override {
    marlintk::KeyObject* key = nullptr;
    if (marlintk::DerivePasswordKey("self test", &key) != marlintk::CAPI_OK) return;
    marlintk::KeyObjectPtr owned(key);
    std::unique_ptr<BYTE[]> block(new BYTE[size]);
    std::memcpy(block.get(), data, size);
    // The length given to the provider is rounded up to whole blocks; the block is not.
    DWORD length = static_cast<DWORD>((size + 7) & ~size_t{7});
    marlintk::DecryptBuffer(key, block.get(), &length);
  }
};

// Never returns.
class Hang final : public Target {
 public:
  std::vector<Bytes> Seeds() override { return {Bytes{0}}; }
  void Run(const uint8_t*, size_t) override {
    for (;;) Sleep(100);
  }
};

// Keeps 64 KB of every input.
class Leak final : public Target {
 public:
  std::vector<Bytes> Seeds() override { return {Bytes{0}}; }
  void Run(const uint8_t*, size_t) override { leaked_.push_back(Bytes(64 * 1024, 1)); }

 private:
  std::vector<Bytes> leaked_;
};

template <typename T>
TargetRegistry::Factory Make() {
  return [] { return std::unique_ptr<Target>(new T); };
}

const TargetRegistration kInputOverrun("selftest-input-overrun", Make<InputOverrun>(), true);
const TargetRegistration kBlockOverrun("selftest-block-overrun", Make<BlockOverrun>(), true);
const TargetRegistration kDecryptOverrun("selftest-decrypt-overrun", Make<DecryptOverrun>(), true);
const TargetRegistration kHang("selftest-hang", Make<Hang>(), true);
const TargetRegistration kLeak("selftest-leak", Make<Leak>(), true);

}  // namespace

}  // namespace fuzz
