#include "TestImage.h"

#include <marlin/com/ComObject.h>

#include <cstring>
#include <utility>

namespace marlin_testing {
namespace {

long g_live = 0;

class TestImage final : public marlin::com::ComObject, public IVekPersistMem {
 public:
  TestImage(IUnknown* outer, std::vector<uint8_t> blob, unsigned failures, ULONG slack,
            REFCLSID clsid)
      : ComObject(outer),
        blob_(std::move(blob)),
        failures_(failures),
        slack_(slack),
        clsid_(clsid) {
    InterlockedIncrement(&g_live);
  }

  MARLIN_FORWARD_IUNKNOWN

  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    if (failures_ & kFailGetClassID) return E_FAIL;
    *clsid = clsid_;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Load(const BYTE* data, ULONG* length) override {
    if (!data || !length) return E_POINTER;
    if (*length < 32) return E_INVALIDARG;
    uint32_t payload;
    std::memcpy(&payload, data + 28, 4);
    if (payload > *length - 32) return E_INVALIDARG;
    blob_.assign(data, data + 32 + payload);
    *length = 32 + payload;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Save(BYTE* buffer, ULONG* length) override {
    if (!length) return E_POINTER;
    const ULONG capacity = *length;
    *length = 0;
    if (!buffer) return E_POINTER;
    if (failures_ & kFailSave) return E_FAIL;
    if (blob_.empty()) return E_UNEXPECTED;
    if (capacity < blob_.size()) return E_INVALIDARG;
    std::memcpy(buffer, blob_.data(), blob_.size());
    *length = static_cast<ULONG>(blob_.size());
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetSizeMax(ULONG* length) override {
    if (!length) return E_POINTER;
    if (failures_ & kFailGetSizeMax) return E_FAIL;
    if (blob_.empty()) return E_UNEXPECTED;
    *length = static_cast<ULONG>(blob_.size()) + slack_;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE InitNew() override {
    blob_.clear();
    return S_OK;
  }

 protected:
  IUnknown* FindInterface(REFIID iid) override {
    return iid == IID_IVekPersistMem ? static_cast<IVekPersistMem*>(this) : nullptr;
  }

 private:
  ~TestImage() override { InterlockedDecrement(&g_live); }

  std::vector<uint8_t> blob_;
  unsigned failures_;
  ULONG slack_;
  CLSID clsid_;
};

}  // namespace

std::vector<uint8_t> MakeImageBlob(uint16_t kind, uint32_t payloadLength, uint8_t seed) {
  std::vector<uint8_t> blob(32 + static_cast<size_t>(payloadLength), 0);
  blob[0] = static_cast<uint8_t>(kind);
  blob[1] = static_cast<uint8_t>(kind >> 8);
  for (int i = 0; i < 4; ++i) blob[28 + i] = static_cast<uint8_t>(payloadLength >> (8 * i));
  for (uint32_t i = 0; i < payloadLength; ++i) blob[32 + i] = static_cast<uint8_t>(seed + i);
  return blob;
}

IVekPersistMem* NewTestImage(const std::vector<uint8_t>& blob, unsigned failures,
                             ULONG sizeMaxSlack, REFCLSID clsid) {
  return new TestImage(nullptr, blob, failures, sizeMaxSlack, clsid);
}

std::vector<uint8_t> SavedBytes(IUnknown* image) {
  std::vector<uint8_t> bytes;
  IVekPersistMem* persist = nullptr;
  if (!image ||
      FAILED(image->QueryInterface(IID_IVekPersistMem, reinterpret_cast<void**>(&persist))))
    return bytes;
  ULONG size = 0;
  if (SUCCEEDED(persist->GetSizeMax(&size))) {
    bytes.resize(size);
    if (SUCCEEDED(persist->Save(bytes.data(), &size)))
      bytes.resize(size);
    else
      bytes.clear();
  }
  persist->Release();
  return bytes;
}

long LiveTestImages() { return g_live; }

ScopedTestImageClass::ScopedTestImageClass(REFCLSID clsid)
    : registration_(
          clsid,
          [this, clsid](IUnknown* outer, REFIID iid, void** out) {
            InterlockedIncrement(&created_);
            return marlin::com::CreateObject<TestImage>(outer, iid, out, std::vector<uint8_t>(),
                                                        kFailNothing, 0UL, clsid);
          },
          CLSCTX_INPROC_SERVER) {}

}  // namespace marlin_testing
