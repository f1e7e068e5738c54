// fw_test_res.dll holds only resources (fw_test_res.rc).
