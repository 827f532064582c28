// Resource identifiers of MARLIN.ocx. The numbers are part of the control's interface: the verb
// and type names are read through the registry and the ids are what other builds expect.
#pragma once

#define IDS_CONTROL_TYPE_NAME 1
#define IDS_PROPPAGE_TYPE_NAME 2
#define IDS_VERB_AUTHENTICATE 10
#define IDS_PROPPAGE_CAPTION 200

#define IDD_ABOUTBOX 1
#define IDD_PROPPAGE 100

#define IDC_STATIC -1
#define IDC_PROPPAGE_TEXT 1001

#define IDB_TOOLBOX 150
