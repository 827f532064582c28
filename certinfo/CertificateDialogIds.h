// Resource identifiers of the certificate information dialog. Every module that shows the dialog
// carries its template and icons under these numbers (CertificateDialog.rc).
#pragma once

#define IDD_CERTIFICATE_INFO 228
#define IDI_FIELD 229
#define IDI_CERTIFICATE 230

#define IDC_CERTIFICATE_LIST 211
#define IDC_CERTIFICATE_VALUE 212
