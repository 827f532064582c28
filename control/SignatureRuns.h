// The signing run (a control without a token) and the verification run (one with a token), over
// the signature state the control keeps.
#pragma once

#include "MetafilePicture.h"
#include "SignatureChoice.h"
#include "ToolkitBinding.h"

#include <marlin/ScopedHandle.h>

#include <windows.h>

#include <string>

namespace marlin::control {

// Bound into every token with the content's digest: a token verifies only with the suffix it was
// signed with, so this never changes.
constexpr char kSigningSuffix[] = "5A3C9E17B04D62F8";

// The outcome of the last verification, as scripts read it (the type library's
// MarlinSignatureState).
enum class VerificationState : long {
  kUnsigned = 0,     // the control holds no signature
  kValid = 1,        // the signature holds for the document as it is
  kModified = 2,     // the document changed since it was signed, or the signature is damaged
  kError = 3,        // the verification could not run: no content, no memory, no CryptoAPI
  kNotVerified = 4,  // a signature is held but has not been verified yet
};

// What a control knows about its signature. The result blocks are movable, so the toolkit's
// resizing keeps their handles.
struct SignatureState {
  BOOL m_bValidState = TRUE;
  marlin::GlobalBlock m_hToken;
  DWORD m_cbToken = 0;
  marlin::GlobalBlock m_hSigImage;
  marlin::GlobalBlock m_hSignerInfo;
  marlin::GlobalBlock m_hCertInfo;
  BOOL m_bVerified = FALSE;
  VerificationState m_verification = VerificationState::kNotVerified;
  MetafilePicture m_picSafe{L"SafeImage"};
  MetafilePicture m_picInvalid{L"InvalidImage"};
};

// What the runs take from outside the control.
struct SigningServices {
  // The active document's content, appended to the block (see content/DocContent.h).
  using ContentSource = HGLOBAL (*)(HGLOBAL buffer, LONG* length, LONG* code,
                                    const std::string& logFolder);
  using Chooser = bool (*)(HWND parent, SignatureChoice* choice);
  // Tells the user of a failure.
  using Reporter = void (*)(HWND owner, const char* text);

  ContentSource content;
  Chooser choose;
  Reporter report;
  ToolkitBinding* toolkit;
  std::string logFolder;
};

// Word's content, the toolkit's dialog, message boxes and the module's toolkit binding.
SigningServices DefaultSigningServices();

class SignatureRuns {
 public:
  // `window` is the control's window: the owner of messages and the area of the pictures.
  SignatureRuns(SignatureState& state, const SigningServices& services, HWND window)
      : state_(state), services_(services), window_(window) {}

  // Signs the document with the file the user picks and verifies the new token at once. True
  // when the control then holds a verified token and its pictures, which the container must save.
  bool SignContent();

  // Verifies the token against the document's content as it is now. An unsigned control asks
  // for a signature file first, as the user expects of a control with nothing to verify.
  VerificationState VerifyContent();

  // Verifies for a script: an unsigned control is reported as such, and nothing is shown.
  VerificationState VerifySilently();

 private:
  bool ExtractContent(const marlin::GlobalBlock& content, LONG* length);
  VerificationState VerifyToken(const marlin::GlobalBlock& content, LONG length);
  VerificationState Conclude(VerificationState state) { return state_.m_verification = state; }
  void Fail() { state_.m_bValidState = FALSE; }

  SignatureState& state_;
  SigningServices services_;
  HWND window_;
};

}  // namespace marlin::control
