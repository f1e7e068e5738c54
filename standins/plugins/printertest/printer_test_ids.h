#pragma once
// Template and control ids of the printer test screen (KQPrinterTest.dll).
// The language files caption the controls and fill the combo boxes by these ids.

#define IDD_PRINTER_TEST 101
#define IDD_PRINTER_TEST_CX 420 // the template's size in dialog units
#define IDD_PRINTER_TEST_CY 262

#define IDC_TEST_TITLE 1001
#define IDC_TEST_STATUS 1008
#define IDC_TEST_NOTE 1009
#define IDC_TEST_PAGE 1010
#define IDC_TEST_PATTERN 1011
#define IDC_TEST_CUT 1012
#define IDC_TEST_FEED_LABEL 1013
#define IDC_TEST_FEED 1014
#define IDC_TEST_CUTTYPE_LABEL 1015
#define IDC_TEST_CUTTYPE 1016
#define IDC_TEST_DRAWER 1017
#define IDC_TEST_PIN_LABEL 1018
#define IDC_TEST_PIN 1019
#define IDC_TEST_PULSE_LABEL 1020
#define IDC_TEST_PULSE 1021
#define IDC_TEST_GROUP_PAGE 1022
#define IDC_TEST_GROUP_PAPER 1023
#define IDC_TEST_GROUP_DRAWER 1024
