#include "MarlinCtrl.h"

#include "AboutBox.h"
#include "ControlModule.h"
#include "Guids.h"
#include "MarlinCtrl_h.h"
#include "Resource.h"
#include "ScriptMembers.h"
#include "SignatureDrawing.h"
#include "SignatureInfoDialog.h"
#include "VendorSite.h"

#include <marlin/AnsiText.h>
#include <marlin/Automation.h>
#include <marlin/HResult.h>
#include <marlin/ScopedMenu.h>
#include <marlin/Settings.h>
#include <marlin/com/Module.h>
#include <marlin/ole/DispatchArguments.h>
#include <marlin/ole/Himetric.h>

#include <cstring>
#include <vector>

namespace marlin::control {
namespace {

using marlin::ole::PropertyExchange;

// RECOMPOSEONRESIZE, CANTLINKINSIDE, INSIDEOUT, ACTIVATEWHENVISIBLE, SETCLIENTSITEFIRST.
constexpr DWORD kMiscStatus = 0x20191;
constexpr SIZE kSizePixels = {300, 100};

constexpr DISPID kDispidValidState = 1;
constexpr DISPID kDispidSetMarlinMode = 2;

const marlin::ole::ControlVerb kVerbs[] = {{OLEIVERB_PRIMARY, IDS_VERB_AUTHENTICATE}};
const CLSID* const kPropertyPages[] = {&kClsidMarlinPropPage};

const marlin::ole::ControlClass kClass = {
    &CLSID_Marlin,
    &LIBID_MARLINLib,
    &DIID__DMarlin,
    &DIID__DMarlinEvents,
    kMiscStatus,
    kSizePixels,
    CMarlinCtrl::kPropertySetVersion,
    kVerbs,
    sizeof kVerbs / sizeof kVerbs[0],
    kPropertyPages,
    sizeof kPropertyPages / sizeof kPropertyPages[0],
    false,
};

// Word's Document.PrintOut takes fourteen optional arguments.
constexpr size_t kPrintOutArguments = 14;

// The whole block's bytes, or none.
std::vector<uint8_t> BytesOf(HGLOBAL block, SIZE_T count) {
  marlin::GlobalLockGuard memory(block);
  if (!memory.Bytes() || count > memory.Size()) return {};
  return std::vector<uint8_t>(memory.Bytes(), memory.Bytes() + count);
}

// A new zero-filled block holding `bytes`.
marlin::GlobalBlock BlockOf(const std::vector<uint8_t>& bytes) {
  marlin::GlobalBlock block;
  if (!block.AllocateZeroed(bytes.size())) return block;
  marlin::GlobalLockGuard memory(block.Get());
  if (!memory.Bytes()) return marlin::GlobalBlock();
  std::memcpy(memory.Bytes(), bytes.data(), bytes.size());
  return block;
}

}  // namespace

CMarlinCtrl::CMarlinCtrl(IUnknown* outer)
    : OleControl(outer, kClass), m_sizeDefault(marlin::ole::HimetricFromPixels(kSizePixels)) {
  ControlModule::ReadInstallPath();
  m_services = DefaultSigningServices();
}

CMarlinCtrl::~CMarlinCtrl() = default;

const marlin::ole::ControlClass& CMarlinCtrl::Class() { return kClass; }

bool CMarlinCtrl::DrawsIntoWindow(HDC dc) {
  return GetObjectType(dc) == OBJ_DC && WindowFromDC(dc) != nullptr;
}

void CMarlinCtrl::OnDraw(HDC dc, const RECT& bounds) {
  FillRect(dc, &bounds, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // The live face only on screen in the active control, and in a secure print. Everything else
  // (the container's cached presentation, an ordinary print) gets the safe picture, so that a
  // reader whose Word does not run the control is never shown a verdict it did not reach.
  if (IsInPlaceActive() && (DrawsIntoWindow(dc) || m_bSecurePrint)) {
    if (!m_bVerified) {
      m_picInvalid.Draw(dc, bounds);
      return;
    }
    DrawSignatureImage(dc, bounds, m_hSigImage.Get());
    if (!m_bSecurePrint)
      DrawCaption(dc, bounds, RGB(0, 0, 0), "Valid signature. This document is authentic.");
    return;
  }
  if (Window()) m_picSafe.Draw(dc, bounds);
}

void CMarlinCtrl::DoPropExchange(PropertyExchange& exchange) {
  // A property set of another version is not read: the control is then unsigned.
  if (exchange.IsLoading() && exchange.Version() != kPropertySetVersion) {
    m_sMarlinMode = 0;
    return;
  }
  exchange.Short(L"MarlinMode", &m_sMarlinMode, 0);
  ExchangeToken(exchange);
  ExchangePicture(exchange, &m_picSafe);
  ExchangePicture(exchange, &m_picInvalid);
}

void CMarlinCtrl::ExchangeToken(PropertyExchange& exchange) {
  std::vector<uint8_t> token;
  if (!exchange.IsLoading()) {
    // An unsigned control writes no token; one whose verification after signing failed writes an
    // empty one. Both read back as unsigned.
    if (m_hToken) token = BytesOf(m_hToken.Get(), m_cbToken);
    exchange.Blob(L"Token", &token, kMaxTokenBytes);
    return;
  }
  m_hToken.Reset();
  m_cbToken = 0;
  m_verification = VerificationState::kNotVerified;
  if (!exchange.Blob(L"Token", &token, kMaxTokenBytes) || token.empty()) return;
  m_hToken = BlockOf(token);
  if (m_hToken) m_cbToken = static_cast<DWORD>(token.size());
}

void CMarlinCtrl::ExchangePicture(PropertyExchange& exchange, MetafilePicture* picture) {
  std::vector<uint8_t> blob;
  if (!exchange.IsLoading()) {
    blob = picture->ToBlob();
    exchange.Blob(picture->Name(), &blob, MetafilePicture::kMaxBlobBytes);
    return;
  }
  picture->Clear();
  // A picture that cannot be read is an empty one.
  if (exchange.Blob(picture->Name(), &blob, MetafilePicture::kMaxBlobBytes))
    picture->FromBlob(blob);
}

HRESULT CMarlinCtrl::InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                                  UINT* argumentError) {
  const marlin::ole::DispatchArguments arguments(params, argumentError);
  switch (id) {
    case kDispidValidState:
      if (flags & DISPATCH_PROPERTYPUT) {
        bool state = false;
        MARLIN_RETURN_IF_FAILED(arguments.Expect(1));
        MARLIN_RETURN_IF_FAILED(arguments.Bool(0, &state));
        // Writing stores the value and does nothing else.
        m_bValidState = state ? TRUE : FALSE;
        return S_OK;
      }
      if (!(flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) return DISP_E_MEMBERNOTFOUND;
      MARLIN_RETURN_IF_FAILED(arguments.Expect(0));
      if (result) marlin::ole::ResultBool(result, m_bValidState != FALSE);
      return S_OK;
    case kDispidSetMarlinMode: {
      if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
      int16_t mode = 0;
      MARLIN_RETURN_IF_FAILED(arguments.Expect(1));
      MARLIN_RETURN_IF_FAILED(arguments.Short(0, &mode));
      // The mode is accepted and changes nothing.
      if (result) marlin::ole::ResultLong(result, 0);
      return S_OK;
    }
    case dispid::kVerify:
      if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
      MARLIN_RETURN_IF_FAILED(arguments.Expect(0));
      {
        const VerificationState state = VerifyForScript();
        if (result) marlin::ole::ResultLong(result, static_cast<int32_t>(state));
      }
      return S_OK;
    case dispid::kSignatureState:
      if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
      MARLIN_RETURN_IF_FAILED(arguments.Expect(0));
      if (result) {
        const VerificationState state =
            m_cbToken == 0 ? VerificationState::kUnsigned : m_verification;
        marlin::ole::ResultLong(result, static_cast<int32_t>(state));
      }
      return S_OK;
    default:
      break;
  }
  if (const std::optional<std::string> text = SignatureFactText(id, *this)) {
    // Read-only: a script cannot put a fact.
    if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    MARLIN_RETURN_IF_FAILED(arguments.Expect(0));
    return result ? marlin::ole::ResultText(result, marlin::WideFromAnsi(*text)) : S_OK;
  }
  return OleControl::InvokeMember(id, flags, params, result, argumentError);
}

void CMarlinCtrl::OnAboutBox() { ShowAboutBox(nullptr); }

HRESULT CMarlinCtrl::OnPrimaryVerb(IOleClientSite* site, HWND, const RECT* position) {
  RECT rect = {};
  if (position) rect = *position;
  if (position &&
      (rect.right - rect.left != kSizePixels.cx || rect.bottom - rect.top != kSizePixels.cy)) {
    ApplyExtent(m_sizeDefault);
  }
  if (Window()) VerifyContent();
  return InPlaceActivate(site, position, true);
}

SIZEL CMarlinCtrl::OnSetExtent(const SIZEL&) { return m_sizeDefault; }

bool CMarlinCtrl::OnCreate() {
  if (marlin::GetSettingFlag("FirstTime", true)) {
    ShowAboutBox(nullptr);
    marlin::SetSettingFlag("FirstTime", false);
  }
  if (!AllocateResultBlocks()) return false;
  if (m_cbToken == 0)
    SignContent();
  else
    VerifyContent();
  InvalidateControl();
  return true;
}

void CMarlinCtrl::OnDestroy() { m_bVerified = FALSE; }

void CMarlinCtrl::OnSetFocus() { InvalidateControl(); }

void CMarlinCtrl::OnContextMenu(POINT screenPoint) {
  HWND window = Window();
  if (!window) return;
  // From the keyboard (Shift+F10, the menu key) there is no mouse position: the menu opens at the
  // control's corner.
  if (screenPoint.x == -1 && screenPoint.y == -1) {
    screenPoint = {0, 0};
    ClientToScreen(window, &screenPoint);
  }
  const marlin::ScopedMenu menu(
      LoadMenuW(marlin::com::Module::Instance(), MAKEINTRESOURCEW(IDR_CONTEXT_MENU)));
  HMENU popup = menu ? GetSubMenu(menu.Get(), 0) : nullptr;
  if (!popup) return;
  TrackPopupMenu(popup, TPM_RIGHTBUTTON, screenPoint.x, screenPoint.y, 0, window, nullptr);
}

void CMarlinCtrl::OnCommand(WORD id) {
  switch (id) {
    case ID_SECURE_PRINT:
      OnSecurePrint();
      break;
    case ID_SIGNATURE_INFO:
      OnShowSignatureInfo();
      break;
    case ID_DOWNLOAD:
      OnDownload();
      break;
    case ID_ABOUT:
      ShowAboutBox(nullptr);
      break;
    default:
      break;
  }
}

void CMarlinCtrl::OnSecurePrint() {
  // The live face is for this print alone: whatever the print does, the flag goes and the window
  // shows the control as it is again.
  struct SecurePrint {
    explicit SecurePrint(CMarlinCtrl& printed) : control(printed) { control.m_bSecurePrint = TRUE; }
    ~SecurePrint() {
      control.m_bSecurePrint = FALSE;
      control.InvalidateControl();
    }
    SecurePrint(const SecurePrint&) = delete;
    SecurePrint& operator=(const SecurePrint&) = delete;
    CMarlinCtrl& control;
  } printing(*this);
  // A container without a document to print prints nothing; there is nothing to tell the user.
  PrintContainerDocument();
}

HRESULT CMarlinCtrl::PrintContainerDocument() {
  IOleClientSite* site = ClientSite();
  if (!site) return E_UNEXPECTED;
  marlin::ComPtr<IOleContainer> container;
  MARLIN_RETURN_IF_FAILED(site->GetContainer(container.Receive()));
  HRESULT hr = E_NOINTERFACE;
  const marlin::ComPtr<IOleObject> object = container.As<IOleObject>(&hr);
  MARLIN_RETURN_IF_FAILED(hr);
  const marlin::ComPtr<IDispatch> document = object.As<IDispatch>(&hr);
  MARLIN_RETURN_IF_FAILED(hr);
  // Every argument left out: the whole document with the container's defaults.
  const std::vector<marlin::Variant> arguments(kPrintOutArguments, marlin::Variant::Missing());
  return marlin::Call(document.Get(), L"PrintOut", arguments).hr;
}

void CMarlinCtrl::OnShowSignatureInfo() {
  const bool verified = m_bVerified != FALSE;
  SignatureInfoDialog dialog(ReadSignerFacts(m_hSignerInfo.Get(), verified), verified,
                             m_hCertInfo.Get());
  dialog.Run(marlin::com::Module::Instance(), Window());
}

void CMarlinCtrl::OnDownload() { OpenDownloadPage(Window()); }

bool CMarlinCtrl::AllocateResultBlocks() {
  return m_hSigImage.AllocateZeroed(kResultBlockBytes) &&
         m_hSignerInfo.AllocateZeroed(kResultBlockBytes) &&
         m_hCertInfo.AllocateZeroed(kResultBlockBytes);
}

void CMarlinCtrl::SignContent() {
  if (SignatureRuns(*this, m_services, Window()).SignContent()) SetModifiedFlag();
}

void CMarlinCtrl::VerifyContent() { SignatureRuns(*this, m_services, Window()).VerifyContent(); }

VerificationState CMarlinCtrl::VerifyForScript() {
  // A control that never had a window has no result blocks yet.
  if (!m_hSigImage && !AllocateResultBlocks()) return m_verification = VerificationState::kError;
  const VerificationState state = SignatureRuns(*this, m_services, Window()).VerifySilently();
  InvalidateControl();
  return state;
}

}  // namespace marlin::control
