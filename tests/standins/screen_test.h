#pragma once
// The fixture of the tests on the installed setting screens: a started screen host, and a
// setting's value read or chosen on a module's view as the operator would.

#include <gtest/gtest.h>

#include <string>

#include "screen_host.h"

namespace kq::test {

class ScreenTest : public ::testing::Test {
protected:
    explicit ScreenTest(ScreenHostOptions options = {}) : host_(std::move(options)) {}
    void SetUp() override { ASSERT_TRUE(host_.Start()) << host_.error(); }

    std::wstring Value(PluginModule* m, const std::wstring& setting) {
        return SettingValue(m->View(), setting);
    }
    bool Choose(PluginModule* m, const std::wstring& setting, const std::wstring& value) {
        return ChooseSetting(m->View(), setting, value);
    }

    ScreenHost host_;
};

} // namespace kq::test
