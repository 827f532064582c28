// The certificate information dialog, shown by the signature wizard's viewer for a signature
// file's certificate and by the document signing control for the signer's certificate.
#pragma once

#include <windows.h>

namespace marlin::certinfo {

// Runs the dialog modally on `record` (a certificate information record, CertificateRecord.h).
// `instance` is the module that carries the dialog's template and icons. Returns IDOK for Close,
// IDCANCEL when the window was closed, -1 when the dialog could not be shown.
INT_PTR ShowCertificateInfo(HINSTANCE instance, HWND owner, HGLOBAL record);

}  // namespace marlin::certinfo
