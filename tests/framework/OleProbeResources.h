// Resource identifiers of the control base's tests.
#pragma once

#define IDS_PROBE_VERB 101
#define IDS_OTHER_VERB 102
#define IDS_PAGE_TITLE 103
#define IDD_PROBE_PAGE 201
#define IDC_PAGE_EDIT 1001
