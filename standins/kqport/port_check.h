#pragma once
// What the utility's printer list shows of a registered port, as rules that
// kqport checks before it registers one: the list shows a registered port
// only when the interface is one it names (COM, LPT, USB, NET, BT) and the
// printer is a model of the installation's model files; its port
// information column shows the "ZSDPRT" (or "KQSPRT") segment of a local
// port's device path. No Win32.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kq::kqport {

struct ModelFiles {
    std::function<bool()> any;                    // the folder holds model files at all
    std::function<bool(const std::wstring&)> has; // ModelInfo_<model>.json is there
};

struct Verdict {
    bool refused = false;
    std::wstring reason; // why the list would never show the entry
    std::wstring note;   // accepted, but the list's check could not be made
};

// Interface and printer of an entry to add.
Verdict CheckListed(std::wstring_view interfaceName, std::wstring_view printer,
                    const ModelFiles& models);

// Gaps the list shows for an accepted entry, given the device path the
// library completed.
std::vector<std::wstring> Warnings(std::wstring_view interfaceName, std::wstring_view devicePath);

} // namespace kq::kqport
