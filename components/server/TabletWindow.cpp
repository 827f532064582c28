// VekTabletWindow: records a signature from an input-device plug-in (typically a graphics tablet)
// into a vector image in the device's own units, drawing it live. The window knows no hardware: it
// drives the plug-in through IVekInputDevice and takes the pen packets through a small sink object.
#include "Classes.h"
#include "SigWindow.h"

#include <marlin/ProgId.h>
#include <VekComponents.h>
#include <marlin/ComPtr.h>
#include <marlin/com/ComObject.h>

namespace vek {
namespace {

using marlin::ComPtr;

constexpr char kFrameProperty[] = "__Vekara/framethis";

// Packet kinds the window acts on; a device may report others, which are ignored.
constexpr LONG kPacketPenDown = 1;
constexpr LONG kPacketPenMove = 2;
constexpr LONG kPacketClear = 7;

class TabletWindow;

// The window side of the recording: the live device context, the frame-window subclassing and the
// references the recording needs.
class TabletWindowObject final : public ImageWindowObject {
 public:
  explicit TabletWindowObject(TabletWindow* owner) : owner_(owner) {}

  void Keep(IVekVecImage* image, IVekWinSettings* settings, IVekInputDevice* device) {
    vector_ = ComPtr<IVekVecImage>::Share(image);
    settings_ = ComPtr<IVekWinSettings>::Share(settings);
    device_ = ComPtr<IVekInputDevice>::Share(device);
  }
  void Detach() {
    SetImage(nullptr);
    vector_.Reset();
    settings_.Reset();
    device_.Reset();
  }

  IVekVecImage* Vector() const { return vector_.Get(); }
  IVekWinSettings* Settings() const { return settings_.Get(); }
  IVekInputDevice* Device() const { return device_.Get(); }
  HDC LiveDc() const { return dc_; }

  BOOL OnCreate(CREATESTRUCTA*) override;
  BOOL OnDestroy() override {
    EndRecording();
    return FALSE;
  }

  // Ends the recording: the image normalises its points and the frame window gets its own
  // procedure back.
  void EndRecording() {
    if (!dc_) return;
    if (vector_) vector_->EndCapture();
    ReleaseDC(Window(), dc_);
    dc_ = nullptr;
    Unsubclass();
  }

 private:
  static LRESULT CALLBACK FrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam);
  void OnFrameMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void Subclass(HWND frame);
  void Unsubclass();

  TabletWindow* owner_;
  ComPtr<IVekVecImage> vector_;
  ComPtr<IVekWinSettings> settings_;
  ComPtr<IVekInputDevice> device_;
  HDC dc_ = nullptr;
  HWND subclassed_ = nullptr;
  WNDPROC previousFrameProc_ = nullptr;
};

// Where the device reports the pen: a helper object of its own, as the device may hold it past
// the window; once the window goes, packets are refused.
class PacketSink final : public marlin::com::ComObject, public IVekInputSink {
 public:
  explicit PacketSink(TabletWindow* owner) : ComObject(nullptr), owner_(owner) {}

  void Disconnect() { owner_ = nullptr; }

  MARLIN_FORWARD_IUNKNOWN

  HRESULT STDMETHODCALLTYPE OnPacket(LONG x, LONG y, LONG kind, LONG reserved) override;

 protected:
  IUnknown* FindInterface(REFIID iid) override {
    return iid == IID_IVekInputSink ? static_cast<IVekInputSink*>(this) : nullptr;
  }

 private:
  TabletWindow* owner_;
};

class TabletWindow final : public marlin::com::ComObject, public IVekCaptureWindow {
 public:
  explicit TabletWindow(IUnknown* outer)
      : ComObject(outer), window_(this), sink_(new (std::nothrow) PacketSink(this)) {}
  ~TabletWindow() override {
    if (recording_) Destroy();
    if (sink_) {
      sink_->Disconnect();
      sink_->Release();
    }
  }

  MARLIN_FORWARD_IUNKNOWN

  HRESULT STDMETHODCALLTYPE Create(HWND parent, const RECT* rect, IUnknown* settings,
                                   HWND* window) override {
    if (!rect || !settings) return E_POINTER;
    if (window_.Window()) return E_UNEXPECTED;
    if (!sink_) return E_OUTOFMEMORY;
    if (window) *window = nullptr;
    parent_ = parent;

    ComPtr<IVekVecImage> image;
    HRESULT hr = marlin::CreateFromProgIdA("Vekara.VekVecImage", nullptr,
                                   CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_IVekVecImage,
                                   image.ReceiveVoid());
    if (FAILED(hr)) return hr;
    ComPtr<IVekWinSettings> windowSettings;
    ComPtr<IVekTabletSettings> tabletSettings;
    if (FAILED(settings->QueryInterface(IID_IVekWinSettings, windowSettings.ReceiveVoid())) ||
        FAILED(settings->QueryInterface(IID_IVekTabletSettings, tabletSettings.ReceiveVoid())))
      return E_NOINTERFACE;

    ComPtr<IVekInputDevice> device;
    if (FAILED(tabletSettings->GetInputDevice(device.Receive())) || !device) return E_UNEXPECTED;
    if (FAILED(hr = device->Open())) return hr;
    // From here on every failure closes the device again.
    LONG pen[2];
    if (FAILED(hr = windowSettings->GetPen(pen))) return CloseAndFail(device.Get(), hr);
    LONG extent[2] = {};
    LONG resolution[2] = {};
    if (FAILED(hr = device->GetGeometry(extent, resolution))) return CloseAndFail(device.Get(), hr);

    LONG mode = 1;
    if (FAILED(tabletSettings->GetMode(&mode))) mode = 1;
    mode_ = mode;
    if (ScreenMapping()) {
      HDC screen = GetDC(nullptr);
      screen_[0] = GetDeviceCaps(screen, HORZRES);
      screen_[1] = GetDeviceCaps(screen, VERTRES);
      ReleaseDC(nullptr, screen);
    }
    // The image works in the device's coordinate space; the live drawing maps it to the window.
    image->SetProperties(pen, extent, resolution);

    HWND frame = nullptr;
    hr = tabletSettings->GetFrameWindow(&frame);
    if (FAILED(hr)) return CloseAndFail(device.Get(), hr);
    frame_ = hr == S_FALSE ? nullptr : (frame ? frame : parent);

    window_.SetImage(image.Get());
    window_.Keep(image.Get(), windowSettings.Get(), nullptr);
    if (!window_.Create(parent, *rect, WS_CHILD)) {
      window_.Detach();
      frame_ = nullptr;
      return CloseAndFail(device.Get(), E_OUTOFMEMORY);
    }
    // The device must know where the window is before it reports its first packet.
    if (ScreenMapping()) {
      RECT placed;
      GetWindowRect(window_.Window(), &placed);
      if (FAILED(hr = device->SetScreenMapping(&placed, screen_))) {
        window_.DestroyWindowNow();
        window_.Detach();
        frame_ = nullptr;
        return CloseAndFail(device.Get(), hr);
      }
    }

    ShowWindow(window_.Window(), SW_SHOW);
    UpdateWindow(window_.Window());
    device->Advise(sink_);
    device->Start();
    device->Enable(TRUE);
    window_.Keep(image.Get(), windowSettings.Get(), device.Get());
    limit_ = false;
    recording_ = true;
    if (window) *window = window_.Window();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetImage(REFIID iid, void** image) override {
    if (!image) return E_POINTER;
    IVekSigImage* held = window_.Image();
    if (!held) return E_UNEXPECTED;
    if (recording_) {
      if (window_.Device()) window_.Device()->Close();
      window_.EndRecording();
      recording_ = false;
    }
    return held->QueryInterface(iid, image);
  }

  HRESULT STDMETHODCALLTYPE Destroy() override {
    if (!window_.Window()) return E_UNEXPECTED;
    window_.DestroyWindowNow();
    // Closed again even after GetImage: devices tolerate a second Close.
    if (window_.Device()) window_.Device()->Close();
    window_.Detach();
    recording_ = false;
    frame_ = nullptr;
    parent_ = nullptr;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Clear() override {
    if (!recording_) return E_UNEXPECTED;
    if (window_.Vector()) window_.Vector()->Clear();
    InvalidateRect(window_.Window(), nullptr, TRUE);
    if (window_.Device()) window_.Device()->Reset();
    limit_ = false;
    return S_OK;
  }

  HRESULT Packet(LONG x, LONG y, LONG kind) {
    if (!recording_) return E_UNEXPECTED;
    HRESULT added = S_OK;
    if (kind == kPacketPenDown) {
      if (limit_) return S_OK;
      // Pen up then pen down at the same place: a tap without movement leaves a dot.
      const VekPenPoint points[2] = {{x, y, 0}, {x, y, 1}};
      ULONG count = 2;
      added = window_.Vector()->AddPoints(points, &count);
    } else if (kind == kPacketPenMove) {
      if (limit_) return S_OK;
      const VekPenPoint point = {x, y, 1};
      ULONG count = 1;
      added = window_.Vector()->AddPoints(&point, &count);
    } else if (kind == kPacketClear) {
      Clear();
    }
    if (added == S_FALSE) {
      limit_ = true;
      if (window_.Settings()) window_.Settings()->OnMaxPoints();
    }
    return S_OK;
  }

  bool ScreenMapping() const { return (mode_ & 2) && !(mode_ & 1); }
  HWND Frame() const { return frame_; }

  // Tells the device where the capture window now is on the screen.
  void UpdateScreenMapping() {
    if (!ScreenMapping() || !window_.Window() || !window_.Device()) return;
    RECT placed;
    GetWindowRect(window_.Window(), &placed);
    window_.Device()->SetScreenMapping(&placed, screen_);
  }

 protected:
  IUnknown* FindInterface(REFIID iid) override {
    if (iid == IID_IVekSigWindow || iid == IID_IVekCaptureWindow)
      return static_cast<IVekCaptureWindow*>(this);
    return nullptr;
  }

 private:
  static HRESULT CloseAndFail(IVekInputDevice* device, HRESULT hr) {
    device->Close();
    return hr;
  }

  TabletWindowObject window_;
  PacketSink* sink_;
  bool limit_ = false;
  bool recording_ = false;
  LONG mode_ = 1;
  HWND parent_ = nullptr;
  HWND frame_ = nullptr;
  LONG screen_[2] = {};
};

BOOL TabletWindowObject::OnCreate(CREATESTRUCTA*) {
  if (owner_->Frame()) Subclass(owner_->Frame());
  dc_ = GetDC(Window());
  RECT client;
  GetClientRect(Window(), &client);
  if (Image()) Image()->QueryInterface(IID_IVekVecImage, vector_.ReceiveVoid());
  if (!vector_ || FAILED(vector_->BeginCapture(dc_, &client, 0))) {
    ReleaseDC(Window(), dc_);
    dc_ = nullptr;
    Unsubclass();
    return FALSE;
  }
  return TRUE;
}

void TabletWindowObject::Subclass(HWND frame) {
  SetPropA(frame, kFrameProperty, this);
  previousFrameProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FrameProc)));
  subclassed_ = frame;
}

void TabletWindowObject::Unsubclass() {
  if (!subclassed_) return;
  SetWindowLongPtrA(subclassed_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousFrameProc_));
  RemovePropA(subclassed_, kFrameProperty);
  subclassed_ = nullptr;
  previousFrameProc_ = nullptr;
}

void TabletWindowObject::OnFrameMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  IVekInputDevice* device = device_.Get();
  switch (message) {
    case WM_ACTIVATE:
      if (device) device->Enable(LOWORD(wParam) != WA_INACTIVE ? TRUE : FALSE);
      break;
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
      // The user is in a menu: pen input must not draw meanwhile.
      if (device) device->Enable(FALSE);
      break;
    case WM_MENUSELECT:
      if (lParam == 0 && HIWORD(wParam) == 0xFFFF && device) device->Enable(TRUE);
      break;
    case WM_MOVE:
      owner_->UpdateScreenMapping();
      break;
    default:
      break;
  }
}

LRESULT CALLBACK TabletWindowObject::FrameProc(HWND frame, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  auto* self = static_cast<TabletWindowObject*>(GetPropA(frame, kFrameProperty));
  if (!self || !self->previousFrameProc_) return DefWindowProcA(frame, message, wParam, lParam);
  // Kept before the handler runs: it may end the subclassing.
  const WNDPROC previous = self->previousFrameProc_;
  self->OnFrameMessage(message, wParam, lParam);
  return CallWindowProcA(previous, frame, message, wParam, lParam);
}

HRESULT STDMETHODCALLTYPE PacketSink::OnPacket(LONG x, LONG y, LONG kind, LONG) {
  if (!owner_) return E_UNEXPECTED;
  return owner_->Packet(x, y, kind);
}

}  // namespace

HRESULT CreateTabletWindow(IUnknown* outer, REFIID iid, void** out) {
  return marlin::com::CreateObject<TabletWindow>(outer, iid, out);
}

}  // namespace vek
