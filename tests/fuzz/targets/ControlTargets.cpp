// The control's persisted properties as a stream holds them, read by the framework's stream
// exchange: version, then the properties in their order, counted blobs and texts among them.
#include "../harness/FaultReporter.h"
#include "../harness/Target.h"

#include <marlin/ComPtr.h>
#include <marlin/com/ComObject.h>
#include <marlin/ole/PropertyExchange.h>

#include <objidl.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace fuzz {

namespace {

// A stream that reads the guarded input in place, so that the exchange reads nothing but it.
class InputStream final : public marlin::com::ComObject, public IStream {
 public:
  InputStream(const uint8_t* data, size_t size) : ComObject(nullptr), data_(data), size_(size) {}

  MARLIN_FORWARD_IUNKNOWN

  HRESULT STDMETHODCALLTYPE Read(void* to, ULONG count, ULONG* read) override {
    const size_t n = std::min<size_t>(count, size_ - position_);
    if (n) std::memcpy(to, data_ + position_, n);
    position_ += n;
    if (read) *read = static_cast<ULONG>(n);
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* at) override {
    const long long base = origin == STREAM_SEEK_SET   ? 0
                           : origin == STREAM_SEEK_CUR ? static_cast<long long>(position_)
                                                       : static_cast<long long>(size_);
    const long long to = base + move.QuadPart;
    if (to < 0) return STG_E_INVALIDFUNCTION;
    position_ = std::min(static_cast<size_t>(to), size_);
    if (at) at->QuadPart = position_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    if (!stat) return E_POINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = size_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override {
    return STG_E_ACCESSDENIED;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*,
                                   ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

 protected:
  IUnknown* FindInterface(REFIID iid) override {
    if (iid == IID_IStream || iid == IID_ISequentialStream) return static_cast<IStream*>(this);
    return nullptr;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// The properties of a control: the version and one of each kind, the token's blob among them.
struct Properties {
  int16_t mode = 0;
  int32_t number = -1;
  bool flag = false;
  std::vector<uint8_t> token;
  std::wstring text = L"default";
  std::vector<uint8_t> picture;

  static constexpr DWORD kVersion = 0x00010000;

  bool operator==(const Properties& o) const {
    return mode == o.mode && number == o.number && flag == o.flag && token == o.token &&
           text == o.text && picture == o.picture;
  }

  void Exchange(marlin::ole::PropertyExchange& exchange) {
    exchange.ExchangeVersion(kVersion);
    exchange.Short(L"Mode", &mode, 0);
    exchange.Long(L"Number", &number, -1);
    exchange.Bool(L"Flag", &flag, false);
    exchange.Blob(L"Token", &token, 16 * 1024);
    exchange.Text(L"Text", &text, L"default", 256);
    exchange.Blob(L"Picture", &picture, 256 * 1024);
  }
};

std::vector<uint8_t> Saved(Properties properties) {
  marlin::ole::StreamExchange saving = marlin::ole::StreamExchange::Saving();
  properties.Exchange(saving);
  return saving.Bytes();
}

Properties Loaded(const uint8_t* data, size_t size) {
  Properties properties;
  marlin::ComPtr<IStream> stream(new InputStream(data, size));
  marlin::ole::StreamExchange loading = marlin::ole::StreamExchange::Loading(stream.Get());
  properties.Exchange(loading);
  return properties;
}

class PropertyStreamTarget final : public Target {
 public:
  std::vector<Bytes> Seeds() override {
    std::vector<Bytes> seeds;
    Properties none;
    seeds.push_back(Saved(none));
    Properties full;
    full.mode = 2;
    full.number = 0x12345678;
    full.flag = true;
    full.token.assign(300, 0x5A);
    full.text = L"Jane Fuzz \u00e9";
    full.picture.assign(1200, 0x11);
    seeds.push_back(Saved(full));
    return seeds;
  }

  void Run(const uint8_t* data, size_t size) override {
    const Properties first = Loaded(data, size);
    // Whatever was read (defaults for what could not be) is saved and reads back the same.
    const std::vector<uint8_t> saved = Saved(first);
    Properties second;
    {
      marlin::ComPtr<IStream> stream(new InputStream(saved.data(), saved.size()));
      marlin::ole::StreamExchange loading = marlin::ole::StreamExchange::Loading(stream.Get());
      second.Exchange(loading);
      if (!loading.Ok()) FaultReporter::Fail("saved properties do not load again");
    }
    if (!(second == first)) FaultReporter::Fail("saved properties load as other values");
  }
};

const TargetRegistration kPropertyStream("propstream", [] {
  return std::unique_ptr<Target>(new PropertyStreamTarget);
});

}  // namespace

}  // namespace fuzz
