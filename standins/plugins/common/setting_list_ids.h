#pragma once
// Template and control ids of the setting-list screens' dialog (the memory
// switch and customize value modules each carry a copy in their resources).
// The language files caption the controls by these ids.

#define IDD_SETTING_LIST 101
#define IDD_SETTING_LIST_CX 420 // the template's size in dialog units
#define IDD_SETTING_LIST_CY 262

#define IDC_SET_TITLE 1001
#define IDC_SET_LIST 1002
#define IDC_SET_VALUE_LABEL 1003
#define IDC_SET_VALUE 1004
#define IDC_SET_READ 1005
#define IDC_SET_DEFAULT 1006
#define IDC_SET_APPLY 1007
#define IDC_SET_STATUS 1008
#define IDC_SET_NOTE 1009
