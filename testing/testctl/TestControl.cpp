// The test control: a control on the framework's base that shows its value, keeps it in a stream
// of its own format (or, as the bag class, in a property bag) and answers three properties.
#include "Module.h"
#include "TestControl_h.h"

#include <marlin/HResult.h>
#include <marlin/ScopedGdi.h>
#include <marlin/com/ComObject.h>
#include <marlin/ole/DispatchArguments.h>
#include <marlin/ole/OleControl.h>

#include <string>

namespace marlin_testctl {
namespace {

using marlin::ole::ControlClass;
using marlin::ole::DispatchArguments;
using marlin::ole::OleControl;
using marlin::ole::PropertyExchange;
using marlin::ole::StreamExchange;

constexpr DWORD kMiscStatus = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE |
                              OLEMISC_INSIDEOUT | OLEMISC_CANTLINKINSIDE |
                              OLEMISC_RECOMPOSEONRESIZE;
constexpr wchar_t kInitialValue[] = L"initial";

constexpr DISPID kDispidValue = 1;
constexpr DISPID kDispidWindowCreated = 2;
constexpr DISPID kDispidCreateCount = 3;

// The stream holds a u32 version, then the value as a counted UTF-16 text.
constexpr DWORD kStreamVersion = 1;
// Values are short; a larger length means a damaged stream.
constexpr uint32_t kMaxValueUnits = 1024 * 1024 / sizeof(uint16_t);

// 2 x 1 inch on a screen of 96 pixels per inch.
constexpr SIZE kInitialSize = {192, 96};

// The two classes differ only in where they keep their data.
ControlClass TestClass(const CLSID& clsid, bool propertyBagOnly) {
  ControlClass c = {};
  c.clsid = &clsid;
  c.typeLibrary = &LIBID_MarlinTestControlLib;
  c.dispatch = &DIID__DMarlinTestControl;
  c.miscStatus = kMiscStatus;
  c.initialSizePixels = kInitialSize;
  c.propertySetVersion = kStreamVersion;
  c.propertyBagOnly = propertyBagOnly;
  return c;
}

const ControlClass kStreamClass = TestClass(kClsidTestControl, false);
const ControlClass kBagClass = TestClass(kClsidBagControl, true);

// The control's picture, the same on screen, in metafiles and on printers.
void Paint(HDC dc, const RECT& bounds, const std::wstring& value) {
  const marlin::ScopedBrush brush(CreateSolidBrush(RGB(255, 255, 224)));
  const marlin::ScopedPen pen(CreatePen(PS_SOLID, 1, RGB(64, 64, 64)));
  const marlin::ScopedSelection selectBrush(dc, brush.Get());
  const marlin::ScopedSelection selectPen(dc, pen.Get());
  const marlin::ScopedSelection selectFont(dc, GetStockObject(DEFAULT_GUI_FONT));
  Rectangle(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
  const std::wstring text = L"Test control: " + value;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  RECT inside = {bounds.left + 1, bounds.top + 1, bounds.right - 1, bounds.bottom - 1};
  ExtTextOutW(dc, bounds.left + 4, bounds.top + 4, ETO_CLIPPED, &inside, text.c_str(),
              static_cast<UINT>(text.size()), nullptr);
}

// A read-only property read, or a method call without arguments.
HRESULT Reading(WORD flags, const DispatchArguments& arguments) {
  if (!(flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) return DISP_E_MEMBERNOTFOUND;
  return arguments.Expect(0);
}

class TestControl final : public OleControl {
 public:
  TestControl(IUnknown* outer, const ControlClass& controlClass)
      : OleControl(outer, controlClass) {}

 protected:
  void OnDraw(HDC dc, const RECT& bounds) override { Paint(dc, bounds, value_); }

  bool OnCreate() override {
    ++createCount_;
    return true;
  }

  // The property bag keeps the value by name.
  void DoPropExchange(PropertyExchange& exchange) override {
    exchange.Text(L"Value", &value_, kInitialValue, kMaxValueUnits);
  }

  // The stream keeps the format of its own, and a damaged one fails the load.
  HRESULT LoadState(IStream* stream) override {
    StreamExchange exchange = StreamExchange::Loading(stream);
    std::wstring value;
    ExchangeStream(exchange, &value);
    if (!exchange.Ok() || exchange.Version() != kStreamVersion) return E_FAIL;
    value_ = std::move(value);
    return S_OK;
  }

  HRESULT SaveState(IStream* stream) override {
    StreamExchange exchange = StreamExchange::Saving();
    ExchangeStream(exchange, &value_);
    return exchange.WriteTo(stream);
  }

  HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                       UINT* argumentError) override {
    const DispatchArguments arguments(params, argumentError);
    switch (id) {
      case kDispidValue:
        if (flags & DISPATCH_PROPERTYPUT) return PutValue(arguments);
        MARLIN_RETURN_IF_FAILED(Reading(flags, arguments));
        return marlin::ole::ResultText(result, value_);
      case kDispidWindowCreated:
        MARLIN_RETURN_IF_FAILED(Reading(flags, arguments));
        marlin::ole::ResultBool(result, Window() != nullptr);
        return S_OK;
      case kDispidCreateCount:
        MARLIN_RETURN_IF_FAILED(Reading(flags, arguments));
        marlin::ole::ResultLong(result, createCount_);
        return S_OK;
      default:
        return OleControl::InvokeMember(id, flags, params, result, argumentError);
    }
  }

 private:
  static void ExchangeStream(PropertyExchange& exchange, std::wstring* value) {
    exchange.ExchangeVersion(kStreamVersion);
    exchange.Text(L"Value", value, kInitialValue, kMaxValueUnits);
  }

  HRESULT PutValue(const DispatchArguments& arguments) {
    MARLIN_RETURN_IF_FAILED(arguments.Expect(1));
    std::wstring value;
    MARLIN_RETURN_IF_FAILED(arguments.Text(0, &value));
    value_ = std::move(value);
    SetModifiedFlag();
    InvalidateControl();
    return S_OK;
  }

  std::wstring value_ = kInitialValue;
  int32_t createCount_ = 0;
};

}  // namespace

HRESULT CreateTestControl(REFCLSID clsid, REFIID iid, void** out) {
  const ControlClass& controlClass =
      IsEqualCLSID(clsid, kClsidBagControl) ? kBagClass : kStreamClass;
  return marlin::com::CreateObject<TestControl>(nullptr, iid, out, controlClass);
}

void UnregisterControlWindowClass() { OleControl::UnregisterWindowClass(); }

}  // namespace marlin_testctl
