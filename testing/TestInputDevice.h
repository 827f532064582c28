// A stand-in input-device plug-in for the tablet window's tests: it records every call it gets, in
// order, and lets a test play pen packets into the sink it was advised, on the calling thread.
#pragma once

#include <VekComponents.h>
#include <marlin/com/ClassFactory.h>
#include <marlin/com/ComObject.h>

#include <windows.h>

#include <string>
#include <vector>

namespace marlin_testing {

// {4E7E52D2-FD69-4766-991F-29747EB6185F}
inline constexpr CLSID CLSID_TestInputDevice = {
    0x4e7e52d2, 0xfd69, 0x4766, {0x99, 0x1f, 0x29, 0x74, 0x7e, 0xb6, 0x18, 0x5f}};

class TestInputDevice final : public marlin::com::ComObject,
                              public IVekInputDevice,
                              public IVekPluginInit {
 public:
  // The geometry every instance reports: device units and dots per millimetre.
  static constexpr LONG kExtent[2] = {10000, 5000};
  static constexpr LONG kResolution[2] = {100, 100};

  explicit TestInputDevice(IUnknown* outer) : ComObject(outer) {}
  TestInputDevice(const TestInputDevice&) = delete;
  TestInputDevice& operator=(const TestInputDevice&) = delete;

  // The instance behind an interface pointer this class handed out.
  static TestInputDevice* From(IVekInputDevice* device) {
    return static_cast<TestInputDevice*>(device);
  }

  // Every call so far, e.g. "Open", "Enable(1)", "SetScreenMapping(10,20,410,220;1024,768)".
  const std::vector<std::string>& Calls() const { return calls_; }
  void ForgetCalls() { calls_.clear(); }
  // How often a call with exactly this name (arguments included) was made.
  int Count(const std::string& call) const;

  // Results of the calls that can fail; S_OK by default.
  HRESULT openResult = S_OK;
  HRESULT geometryResult = S_OK;
  HRESULT mappingResult = S_OK;

  // Sends a packet to the advised sink as a device driver would. The sink is kept after Close on
  // purpose, so a test can show the window refuses late packets. E_FAIL when never advised.
  HRESULT Packet(LONG x, LONG y, LONG kind);

  MARLIN_FORWARD_IUNKNOWN

  // IVekInputDevice
  HRESULT STDMETHODCALLTYPE Advise(IVekInputSink* sink) override;
  HRESULT STDMETHODCALLTYPE Open() override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE Unused() override;
  HRESULT STDMETHODCALLTYPE Start() override;
  HRESULT STDMETHODCALLTYPE Reset() override;
  HRESULT STDMETHODCALLTYPE Enable(BOOL enable) override;
  HRESULT STDMETHODCALLTYPE GetGeometry(LONG extent[2], LONG resolution[2]) override;
  HRESULT STDMETHODCALLTYPE SetScreenMapping(const RECT* window, const LONG screen[2]) override;

  // IVekPluginInit
  HRESULT STDMETHODCALLTYPE Initialize(IVekPropertyStore* store) override;

 protected:
  IUnknown* FindInterface(REFIID iid) override;

 private:
  ~TestInputDevice() override;

  IVekInputSink* sink_ = nullptr;
  std::vector<std::string> calls_;
};

// Makes the device creatable in this process (CoRegisterClassObject) and lists it as a plug-in of
// the category "Input" under HKLM\Software\Lumeda\TOOLKIT, as an installed plug-in would be; both
// are removed when this goes. COM must be initialised on the thread for its whole life.
class ScopedTestInputDevice {
 public:
  ScopedTestInputDevice();
  ~ScopedTestInputDevice();
  ScopedTestInputDevice(const ScopedTestInputDevice&) = delete;
  ScopedTestInputDevice& operator=(const ScopedTestInputDevice&) = delete;

  bool Registered() const { return registration_.Result() == S_OK && listed_; }

  // The plug-in's key below HKEY_LOCAL_MACHINE.
  static std::string KeyPath();

 private:
  marlin::com::ClassObjectRegistration registration_;
  bool listed_ = false;
};

}  // namespace marlin_testing
