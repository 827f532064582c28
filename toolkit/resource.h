// Resource identifiers of MarlinTk.dll's dialogs.
#pragma once

#define IDD_SIGNATURE_FILE 106
#define IDD_INPUT_ONE 103
#define IDD_INPUT_TWO 105

#define IDC_SELECT 1001
#define IDC_FILE_NAME 1002
#define IDC_PASSWORD 1003
#define IDC_REMEMBER 1004

#define IDC_FIELD1_EDIT 1000
#define IDC_FIELD2_EDIT 1011
#define IDC_FIELD1_LABEL 1014
#define IDC_FIELD2_LABEL 1015
