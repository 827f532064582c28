#include "SignatureRuns.h"

#include "ControlModule.h"
#include "StatePicture.h"
#include "content/DocContent.h"

#include "MarlinTk.h"

#include <cstdio>
#include <cstring>

namespace marlin::control {
namespace {

constexpr SIZE_T kTokenBlockBytes = 128;

void ShowError(HWND owner, const char* text) {
  MessageBoxA(owner, text, "Lumeda Error", MB_ICONERROR);
}

// Failures that say nothing about the document: the verification itself could not run.
bool IsRunFailure(LONG result) {
  return result == MTK_E_OUTOFMEMORY || result == MTK_E_NOHANDLE || result == MTK_E_NULLARG ||
         result == MTK_E_NOCAPI || result == MTK_E_NOTBOUND;
}

void FillZero(const marlin::GlobalBlock& block) {
  const marlin::GlobalLockGuard memory(block.Get());
  if (memory.Bytes()) std::memset(memory.Bytes(), 0, memory.Size());
}

// The toolkit resized `block` with GlobalReAlloc and handed back its handle: a new one replaces
// the old, which the reallocation consumed.
void AdoptResized(marlin::GlobalBlock& block, HGLOBAL resized) {
  if (resized == block.Get()) return;
  block.Take();
  block.Reset(resized);
}

}  // namespace

SigningServices DefaultSigningServices() {
  return {&marlin::content::GetDocContent2, &ChooseSignatureFile, &ShowError,
          &ControlModule::Toolkit(), ControlModule::InstallPath()};
}

bool SignatureRuns::SignContent() {
  marlin::GlobalBlock content;
  if (!content.AllocateZeroed(marlin::content::kInitialCapacity)) {
    Fail();
    return false;
  }
  SignatureChoice choice;
  if (!services_.choose(window_, &choice)) {
    Fail();
    return false;
  }
  LONG length = 0;
  if (!ExtractContent(content, &length)) {
    Fail();
    return false;
  }

  ToolkitBinding& toolkit = *services_.toolkit;
  marlin::GlobalBlock token;
  HGLOBAL signedToken = nullptr;
  if (token.AllocateZeroed(kTokenBlockBytes) && toolkit.LoadToolkit() == 0) {
    LONG result = 0;
    signedToken = toolkit.Sign()(token.Get(), kSigningSuffix, choice.path, choice.password,
                                 content.Get(), length, &result);
  }
  if (!signedToken) {
    // Sign resizes only a block of ours that stays movable: on failure it is still ours to free.
    state_.m_hToken.Reset();
    services_.report(window_, "Sign failed");
    Fail();
    return false;
  }
  AdoptResized(token, signedToken);
  state_.m_hToken = std::move(token);

  // A token that does not verify at once stays in memory only: nothing is saved as signed.
  if (VerifyToken(content, length) != VerificationState::kValid) return false;
  BuildStatePicture(window_, state_.m_hSigImage.Get(), PictureKind::kSafe, &state_.m_picSafe);
  BuildStatePicture(window_, state_.m_hSigImage.Get(), PictureKind::kInvalid, &state_.m_picInvalid);
  state_.m_cbToken = static_cast<DWORD>(state_.m_hToken.Size());
  return true;
}

VerificationState SignatureRuns::VerifyContent() {
  marlin::GlobalBlock content;
  if (!content.AllocateZeroed(marlin::content::kInitialCapacity)) {
    Fail();
    return Conclude(VerificationState::kError);
  }
  if (state_.m_cbToken == 0) {
    // An unsigned control asks for a signature file first; the choice itself is not used.
    SignatureChoice choice;
    if (!services_.choose(window_, &choice)) {
      Fail();
      return Conclude(VerificationState::kUnsigned);
    }
  }
  LONG length = 0;
  if (!ExtractContent(content, &length)) {
    Fail();
    return Conclude(VerificationState::kError);
  }
  return VerifyToken(content, length);
}

VerificationState SignatureRuns::VerifySilently() {
  if (state_.m_cbToken == 0 || !state_.m_hToken) return Conclude(VerificationState::kUnsigned);
  services_.report = [](HWND, const char*) {};
  return VerifyContent();
}

bool SignatureRuns::ExtractContent(const marlin::GlobalBlock& content, LONG* length) {
  LONG code = 0;
  *length = 0;
  // The block stays ours and keeps its handle when the extraction grows it.
  if (services_.content(content.Get(), length, &code, services_.logFolder)) {
    if (*length >= 0 && static_cast<SIZE_T>(*length) <= content.Size()) return true;
    // A length past the block is no content.
    code = marlin::content::kBufferUnavailable;
  }
  char text[64];
  std::snprintf(text, sizeof text, "GetDocContent2 failed. Error = %ld", static_cast<long>(code));
  services_.report(window_, text);
  return false;
}

VerificationState SignatureRuns::VerifyToken(const marlin::GlobalBlock& content, LONG length) {
  LONG result = 0;
  HGLOBAL image =
      Verify(state_.m_hSigImage.Get(), state_.m_hSignerInfo.Get(), state_.m_hCertInfo.Get(),
             state_.m_hToken.Get(), kSigningSuffix, content.Get(), length, &result);
  if (image) {
    AdoptResized(state_.m_hSigImage, image);
    state_.m_bVerified = TRUE;
    return Conclude(VerificationState::kValid);
  }
  // Not verifying is a state, not an error: the invalid picture shows it.
  FillZero(state_.m_hSigImage);
  FillZero(state_.m_hSignerInfo);
  state_.m_bVerified = FALSE;
  // The token's key comes from the content: a changed document and a damaged token look alike.
  return Conclude(IsRunFailure(result) ? VerificationState::kError : VerificationState::kModified);
}

}  // namespace marlin::control
