// The document signing control: lives in a Word document as an inline object, signs the
// document when it first gets a window and verifies it every later time, and keeps the signature
// token and the two pictures that stand for it inside the document.
#pragma once

#include "MetafilePicture.h"
#include "SignatureRuns.h"

#include <marlin/ScopedHandle.h>
#include <marlin/ole/OleControl.h>

#include <cstdint>
#include <utility>

namespace marlin::control {

class CMarlinCtrl final : public marlin::ole::OleControl, private SignatureState {
 public:
  // The property-set version this build writes and reads: 1.0.
  static constexpr DWORD kPropertySetVersion = 0x00010000;
  // The largest token taken from a document. A token carries the signature image, which for a
  // scanned signature is a bitmap of up to a few megabytes; far more than that is no token.
  static constexpr uint32_t kMaxTokenBytes = 16 * 1024 * 1024;
  // Each result block starts with this many zero bytes; Verify grows them as needed.
  static constexpr SIZE_T kResultBlockBytes = 128;

  explicit CMarlinCtrl(IUnknown* outer);
  ~CMarlinCtrl() override;

  static const marlin::ole::ControlClass& Class();

  // Where the runs get the document's content, the signature file and the toolkit; a host that
  // is not Word, or a test, may put its own before the window is made.
  void SetSigningServices(SigningServices services) { m_services = std::move(services); }

 protected:
  void OnDraw(HDC dc, const RECT& bounds) override;
  void DoPropExchange(marlin::ole::PropertyExchange& exchange) override;
  HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                       UINT* argumentError) override;
  void OnAboutBox() override;
  HRESULT OnPrimaryVerb(IOleClientSite* site, HWND parent, const RECT* position) override;
  SIZEL OnSetExtent(const SIZEL& requested) override;
  bool OnCreate() override;
  void OnDestroy() override;
  void OnSetFocus() override;
  void OnContextMenu(POINT screenPoint) override;
  void OnCommand(WORD id) override;

 private:
  // The signing run (a control without a token) and the verification run (one with a token),
  // started when the window is made.
  void SignContent();
  void VerifyContent();
  // The verification a script asks for: nothing is shown, an unsigned control stays unsigned.
  VerificationState VerifyForScript();

  // The commands of the popup menu.
  void OnSecurePrint();
  void OnShowSignatureInfo();
  void OnDownload();
  // Prints the document that contains the control through the container's automation.
  HRESULT PrintContainerDocument();

  // Allocates the three result blocks Verify fills; false without memory.
  bool AllocateResultBlocks();
  void ExchangeToken(marlin::ole::PropertyExchange& exchange);
  void ExchangePicture(marlin::ole::PropertyExchange& exchange, MetafilePicture* picture);

  // Whether `dc` draws into a window, as opposed to a metafile, a printer or memory.
  static bool DrawsIntoWindow(HDC dc);

  BOOL m_bSecurePrint = FALSE;
  int16_t m_sMarlinMode = 0;
  SIZEL m_sizeDefault = {};
  SigningServices m_services;
};

}  // namespace marlin::control
