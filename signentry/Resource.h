// Resource identifiers of MarlinSign.dll.
#pragma once

#define IDD_WELCOME 2000
#define IDB_WELCOME 2001
#define IDC_WELCOME_DONT_SHOW 2001
#define IDC_WELCOME_WIZARD 2002

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
