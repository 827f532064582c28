// Identifiers of the Word host's resources.
#pragma once

#define IDR_MAIN_MENU 100
#define IDR_ACCELERATORS 101

#define IDM_MACROS 1001

#define IDD_MACROS 200
#define IDC_MACRO_LIST 201
