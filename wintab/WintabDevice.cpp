// Open loads the driver and reads the tablet's geometry; Start opens a context that posts the
// pen's packets to a message-only window of the calling thread, so that the sink is called on
// the host's user-interface thread, as it requires.
#include "WintabDevice.h"

#include "DeviceGeometry.h"
#include "PacketWindow.h"
#include "PenStroke.h"
#include "WintabLibrary.h"

#include <VekComponents.h>
#include <marlin/ComPtr.h>
#include <marlin/HResult.h>
#include <marlin/com/ComObject.h>
#include <marlin/com/Guarded.h>

#include <memory>

namespace marlin_wintab {
namespace {

using marlin::ComPtr;

// Room for the packets of a quick stroke while the host is busy drawing.
constexpr int kQueuePackets = 128;
// More than any queue holds: WTPacketsGet with this and no buffer empties the queue.
constexpr int kAllPackets = 0x7FFF;

class WintabDevice final : public marlin::com::ComObject,
                           public IVekInputDevice,
                           public IVekPluginInit,
                           private PacketListener {
 public:
  explicit WintabDevice(IUnknown* outer) : ComObject(outer) {}
  ~WintabDevice() override { Stop(); }

  MARLIN_FORWARD_IUNKNOWN

  // IVekInputDevice
  HRESULT STDMETHODCALLTYPE Advise(IVekInputSink* sink) override {
    if (!sink) return E_POINTER;
    sink_ = ComPtr<IVekInputSink>::Share(sink);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Open() override {
    if (library_.Loaded()) return S_OK;
    MARLIN_RETURN_IF_FAILED(library_.Load());
    const HRESULT hr = ReadDevice();
    if (FAILED(hr)) library_.Unload();
    return hr;
  }

  HRESULT STDMETHODCALLTYPE Close() override {
    Stop();
    sink_.Reset();
    library_.Unload();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Unused() override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE Start() override {
    if (!library_.Loaded()) return E_UNEXPECTED;
    if (context_) return S_OK;
    return marlin::com::Guarded([this] {
      auto window = std::make_unique<PacketWindow>(static_cast<PacketListener*>(this));
      MARLIN_RETURN_IF_FAILED(window->Create());
      wintab::LOGCONTEXTA context = CaptureContext(defaults_, geometry_);
      context_ = library_.Open(window->Get(), &context, TRUE);
      if (!context_) return E_FAIL;
      // A driver that cannot keep more keeps its own queue size.
      library_.QueueSizeSet(context_, kQueuePackets);
      window_ = std::move(window);
      stroke_ = PenStroke();
      return S_OK;
    });
  }

  HRESULT STDMETHODCALLTYPE Reset() override {
    stroke_.Drop();
    // What is queued belongs to the dropped stroke.
    if (context_) library_.PacketsGet(context_, kAllPackets, nullptr);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Enable(BOOL enable) override {
    if (!context_) return E_UNEXPECTED;
    if (!library_.Enable(context_, enable ? TRUE : FALSE)) return E_FAIL;
    // An enabled context goes on top of other programs' contexts.
    if (enable) library_.Overlap(context_, TRUE);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetGeometry(LONG extent[2], LONG resolution[2]) override {
    if (!extent || !resolution) return E_POINTER;
    if (!library_.Loaded()) return E_UNEXPECTED;
    for (int i = 0; i < 2; ++i) {
      extent[i] = geometry_.extent[i];
      resolution[i] = geometry_.resolution[i];
    }
    return S_OK;
  }

  // The pen is reported in the tablet's own space whatever the window's place on the screen, so
  // the mapping is only kept.
  HRESULT STDMETHODCALLTYPE SetScreenMapping(const RECT* window, const LONG screen[2]) override {
    if (!window || !screen) return E_POINTER;
    screenWindow_ = *window;
    screenSize_[0] = screen[0];
    screenSize_[1] = screen[1];
    return S_OK;
  }

  // IVekPluginInit: the plug-in has no settings of its own.
  HRESULT STDMETHODCALLTYPE Initialize(IVekPropertyStore* store) override {
    return store ? S_OK : E_POINTER;
  }

 protected:
  IUnknown* FindInterface(REFIID iid) override {
    if (iid == IID_IVekInputDevice) return static_cast<IVekInputDevice*>(this);
    if (iid == IID_IVekPluginInit) return static_cast<IVekPluginInit*>(this);
    return nullptr;
  }

 private:
  // The default context and the geometry of the device it uses.
  HRESULT ReadDevice() {
    wintab::AXIS x = {}, y = {};
    if (!library_.ReadInfo(wintab::WTI_DEFCONTEXT, 0, &defaults_) ||
        !library_.ReadInfo(wintab::WTI_DEVICES + defaults_.lcDevice, wintab::DVC_X, &x) ||
        !library_.ReadInfo(wintab::WTI_DEVICES + defaults_.lcDevice, wintab::DVC_Y, &y))
      return HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
    return GeometryFromAxes(x, y, &geometry_) ? S_OK : HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
  }

  void Stop() {
    if (context_) library_.Close(context_);
    context_ = nullptr;
    window_.reset();
  }

  void OnPacketMessage(UINT serial, wintab::HCTX context) override {
    // Messages a closed context left behind, or packets a Reset flushed, find nothing.
    wintab::PenPacket packet = {};
    if (!context_ || context != context_ || !library_.Packet(context_, serial, &packet)) return;
    const POINT at = ImagePoint(geometry_, packet.pkX, packet.pkY);
    const LONG kind = stroke_.Next(at, (packet.pkButtons & wintab::kTipButton) != 0);
    if (kind == 0 || !sink_) return;
    // The sink may close or release this device while it draws.
    const ComPtr<IUnknown> self = ComPtr<IUnknown>::Share(Controlling());
    const ComPtr<IVekInputSink> sink = sink_;
    sink->OnPacket(at.x, at.y, kind, 0);
  }

  WintabLibrary library_;
  wintab::LOGCONTEXTA defaults_ = {};
  DeviceGeometry geometry_ = {};
  ComPtr<IVekInputSink> sink_;
  std::unique_ptr<PacketWindow> window_;
  wintab::HCTX context_ = nullptr;
  PenStroke stroke_;
  RECT screenWindow_ = {};
  LONG screenSize_[2] = {};
};

}  // namespace

HRESULT CreateWintabDevice(IUnknown* outer, REFIID iid, void** out) {
  return marlin::com::CreateObject<WintabDevice>(outer, iid, out);
}

}  // namespace marlin_wintab
