#include "TestImage.h"

#include <cstring>
#include <new>

namespace marlin_testing {
namespace {

long g_live = 0;

class TestImage final : public IVekPersistMem {
 public:
  TestImage(std::vector<uint8_t> blob, unsigned failures, ULONG slack, REFCLSID clsid)
      : blob_(std::move(blob)), failures_(failures), slack_(slack), clsid_(clsid) {
    InterlockedIncrement(&g_live);
  }
  ~TestImage() { InterlockedDecrement(&g_live); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IVekPersistMem) {
      *out = static_cast<IVekPersistMem*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return left;
  }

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

 private:
  LONG refs_ = 1;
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
  return new TestImage(blob, failures, sizeMaxSlack, clsid);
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
    : factory_([this, clsid] {
        InterlockedIncrement(&created_);
        return static_cast<IUnknown*>(new (std::nothrow) TestImage({}, kFailNothing, 0, clsid));
      }) {
  if (FAILED(CoRegisterClassObject(clsid, &factory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                   &cookie_)))
    cookie_ = 0;
}

ScopedTestImageClass::~ScopedTestImageClass() {
  if (cookie_) CoRevokeClassObject(cookie_);
}

}  // namespace marlin_testing
