#include "TestInputDevice.h"

#include <objbase.h>

#include <algorithm>
#include <cstring>

namespace marlin_testing {
namespace {

std::string ClsidText() {
  wchar_t wide[64] = {};
  StringFromGUID2(CLSID_TestInputDevice, wide, 64);
  std::string text;
  for (const wchar_t* c = wide; *c; ++c) text.push_back(static_cast<char>(*c));
  return text;
}

void SetString(HKEY key, const char* name, const char* value) {
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                 static_cast<DWORD>(strlen(value) + 1));
}

}  // namespace

constexpr LONG TestInputDevice::kExtent[2];
constexpr LONG TestInputDevice::kResolution[2];

TestInputDevice::~TestInputDevice() {
  if (sink_) sink_->Release();
}

int TestInputDevice::Count(const std::string& call) const {
  return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
}

HRESULT TestInputDevice::Packet(LONG x, LONG y, LONG kind) {
  if (!sink_) return E_FAIL;
  return sink_->OnPacket(x, y, kind, 0);
}

IUnknown* TestInputDevice::FindInterface(REFIID iid) {
  if (iid == IID_IVekInputDevice) return static_cast<IVekInputDevice*>(this);
  if (iid == IID_IVekPluginInit) return static_cast<IVekPluginInit*>(this);
  return nullptr;
}

HRESULT STDMETHODCALLTYPE TestInputDevice::Advise(IVekInputSink* sink) {
  calls_.push_back("Advise");
  if (sink) sink->AddRef();
  if (sink_) sink_->Release();
  sink_ = sink;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TestInputDevice::Open() {
  calls_.push_back("Open");
  return openResult;
}

HRESULT STDMETHODCALLTYPE TestInputDevice::Close() {
  calls_.push_back("Close");
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TestInputDevice::Unused() {
  calls_.push_back("Unused");
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TestInputDevice::Start() {
  calls_.push_back("Start");
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TestInputDevice::Reset() {
  calls_.push_back("Reset");
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TestInputDevice::Enable(BOOL enable) {
  calls_.push_back("Enable(" + std::to_string(enable) + ")");
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TestInputDevice::GetGeometry(LONG extent[2], LONG resolution[2]) {
  calls_.push_back("GetGeometry");
  if (FAILED(geometryResult)) return geometryResult;
  extent[0] = kExtent[0];
  extent[1] = kExtent[1];
  resolution[0] = kResolution[0];
  resolution[1] = kResolution[1];
  return geometryResult;
}

HRESULT STDMETHODCALLTYPE TestInputDevice::SetScreenMapping(const RECT* window,
                                                            const LONG screen[2]) {
  std::string call = "SetScreenMapping(";
  if (window && screen) {
    call += std::to_string(window->left) + "," + std::to_string(window->top) + "," +
            std::to_string(window->right) + "," + std::to_string(window->bottom) + ";" +
            std::to_string(screen[0]) + "," + std::to_string(screen[1]);
  }
  calls_.push_back(call + ")");
  return mappingResult;
}

HRESULT STDMETHODCALLTYPE TestInputDevice::Initialize(IVekPropertyStore*) {
  calls_.push_back("Initialize");
  return S_OK;
}

std::string ScopedTestInputDevice::KeyPath() {
  return std::string(kVekPluginTree) + "Input\\" + ClsidText();
}

ScopedTestInputDevice::ScopedTestInputDevice()
    : registration_(CLSID_TestInputDevice,
                    marlin::com::CreateFunction(&marlin::com::CreateObject<TestInputDevice>),
                    CLSCTX_INPROC_SERVER) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, KeyPath().c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                      &key, nullptr) == ERROR_SUCCESS) {
    SetString(key, "Name", "Test Pad");
    SetString(key, "Maker", "Marlin Test");
    SetString(key, "FullName", "Marlin test input device");
    RegCloseKey(key);
    listed_ = true;
  }
}

ScopedTestInputDevice::~ScopedTestInputDevice() {
  registration_.Revoke();
  if (listed_) RegDeleteKeyA(HKEY_LOCAL_MACHINE, KeyPath().c_str());
}

}  // namespace marlin_testing
