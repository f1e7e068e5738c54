#pragma once
// Template and control ids of the printer information screen
// (KQPrinterInfo.dll). The language file captions the controls by these ids
// (screen "PRINTER_SETTING_VIEW", the printer information view's).

#define IDD_PRINTER_INFO 101
#define IDD_PRINTER_INFO_CX 420 // the template's size in dialog units
#define IDD_PRINTER_INFO_CY 234

#define IDC_INFO_TITLE 1001
#define IDC_INFO_NOTE 1002
#define IDC_INFO_GROUP 1003
#define IDC_INFO_READ 1004
#define IDC_INFO_STATUS 1005
// Labels (their texts are screen strings 10 to 16) and the values beside them.
#define IDC_INFO_LABEL_FIRST 1010
#define IDC_INFO_VALUE_FIRST 1020
#define IDC_INFO_PRODUCT 1020
#define IDC_INFO_MANUFACTURER 1021
#define IDC_INFO_FIRMWARE 1022
#define IDC_INFO_SERIAL 1023
#define IDC_INFO_LANGUAGE 1024
#define IDC_INFO_MODEL_SETTING 1025
#define IDC_INFO_EMULATOR 1026
#define IDC_INFO_FIELDS 7
