#pragma once
// What each plug-in module defines for the shared entry points
// (plugin_exports.cpp, compiled into every module).

#include <memory>

#include "kq/plugin_data.h"
#include "standins/plugins/common/plugin_screen.h"

namespace kq::screens {

// The module's screen controller, made at FORMVIEWDLL_Initialize.
std::unique_ptr<CPluginScreen> MakePluginScreen();
// The module's data block (GetPluginInfo answers it before Initialize too).
PluginInfo PluginBlock();

} // namespace kq::screens
