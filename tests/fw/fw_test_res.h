// Ids of the test resource module fw_test_res.dll; none of them exists in
// the shell's own resources.
#pragma once
#define IDD_FW_TEST_PAGE 9001
#define IDB_FW_TEST_PICTURE 9002
#define IDC_FW_TEST_FIRST 9101
#define IDC_FW_TEST_SECOND 9102
#define IDC_FW_TEST_BUTTON 9103
