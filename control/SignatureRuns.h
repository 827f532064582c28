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

  // Verifies the token against the document's content as it is now.
  void VerifyContent();

 private:
  bool ExtractContent(const marlin::GlobalBlock& content, LONG* length);
  bool VerifyToken(const marlin::GlobalBlock& content, LONG length);
  void Fail() { state_.m_bValidState = FALSE; }

  SignatureState& state_;
  const SigningServices& services_;
  HWND window_;
};

}  // namespace marlin::control
