// Resource identifiers of MARLIN.ocx. The numbers are part of the control's interface: the verb
// and type names are read through the registry and the ids are what other builds expect.
#pragma once

#define IDS_CONTROL_TYPE_NAME 1
#define IDS_PROPPAGE_TYPE_NAME 2
#define IDS_VERB_AUTHENTICATE 10
#define IDS_PROPPAGE_CAPTION 200
// The vendor's addresses, configured here rather than in code.
#define IDS_WEB_SITE 201
#define IDS_DOWNLOAD_SITE 202

#define IDD_ABOUTBOX 1
#define IDD_PROPPAGE 100
#define IDD_SIGNATURE_INFO 219

// The popup menu of the active control and its commands.
#define IDR_CONTEXT_MENU 206
#define ID_SECURE_PRINT 32768
#define ID_DOWNLOAD 32769
#define ID_ABOUT 32771
#define ID_SIGNATURE_INFO 32772

#define IDC_STATIC -1
#define IDC_PROPPAGE_TEXT 1001
#define IDC_WEB_SITE 204
#define IDC_CERTIFICATE_BUTTON 206
#define IDC_SIGNER_NAME 207
#define IDC_SIGNING_DATE 208
#define IDC_SIGNATURE_STATUS 209
#define IDC_AUTHENTIC_PICTURE 210
#define IDC_MODIFIED_PICTURE 211

#define IDB_TOOLBOX 150
#define IDB_ABOUT_PICTURE 217
#define IDB_AUTHENTIC 226
#define IDB_MODIFIED 227
