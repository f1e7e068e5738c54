// Where a menu definition's module name may be loaded from.
#include <gtest/gtest.h>

#include "plugin/plugin_path.h"

namespace {

using kq::PluginPath;
using Kind = PluginPath::Kind;

// Each case gives a module name, the kind it should resolve to and, for `Bare` and `Inside`, the
// full path expected.
struct Case {
    const wchar_t* name;
    Kind kind;
    const wchar_t* path; // expected path for Bare and Inside
};

TEST(PluginPath, NamesAreTakenFromTheApplicationFolderOnly) {
    // A plain file name is `Bare` and keeps its name. Names with a folder part are `Inside` once
    // '/' becomes '\\' and "." and ".." are resolved. A path that leaves and re-enters the folder
    // still counts as `Inside`. An absolute path matches the folder regardless of case, and its
    // drive letter comes out in capitals. The cases refused are: a sibling whose name only starts
    // the same (KQ2), the folder itself, root-relative or drive-relative names, UNC and "\\\\?\\"
    // paths, streams, wildcards, trailing dots and "..".
    const Case cases[] = {
        {L"", Kind::None, L""},
        {L"KQMemSwitch.dll", Kind::Bare, L"C:\\Program Files\\KQ\\KQMemSwitch.dll"},
        {L"plugins\\A.dll", Kind::Inside, L"C:\\Program Files\\KQ\\plugins\\A.dll"},
        {L"plugins/A.dll", Kind::Inside, L"C:\\Program Files\\KQ\\plugins\\A.dll"},
        {L".\\A.dll", Kind::Inside, L"C:\\Program Files\\KQ\\A.dll"},
        {L"sub\\..\\A.dll", Kind::Inside, L"C:\\Program Files\\KQ\\A.dll"},
        {L"c:\\program files\\kq\\A.dll", Kind::Inside, L"C:\\program files\\kq\\A.dll"},
        // Out of the folder, or not saying which file is meant.
        {L"..\\A.dll", Kind::Refused, L""},
        {L"sub\\..\\..\\KQ\\A.dll", Kind::Inside, L"C:\\Program Files\\KQ\\A.dll"},
        {L"sub\\..\\..\\KQX\\A.dll", Kind::Refused, L""},
        {L"C:\\Windows\\A.dll", Kind::Refused, L""},
        {L"C:\\Program Files\\KQ2\\A.dll", Kind::Refused, L""},
        {L"C:\\Program Files\\KQ", Kind::Refused, L""},
        {L"\\A.dll", Kind::Refused, L""},
        {L"C:A.dll", Kind::Refused, L""},
        {L"\\\\server\\share\\A.dll", Kind::Refused, L""},
        {L"\\\\?\\C:\\Program Files\\KQ\\A.dll", Kind::Refused, L""},
        {L"A.dll:stream", Kind::Refused, L""},
        {L"A*.dll", Kind::Refused, L""},
        {L"A.dll.", Kind::Refused, L""},
        {L"sub.\\A.dll", Kind::Refused, L""},
        {L"..", Kind::Refused, L""},
    };
    for (const Case& c : cases) {
        const PluginPath p = kq::ResolvePluginPath(L"C:\\Program Files\\KQ\\", c.name);
        EXPECT_EQ(c.kind, p.kind) << testing::PrintToString(std::wstring(c.name));
        if (c.kind == Kind::Bare || c.kind == Kind::Inside) {
            EXPECT_EQ(c.path, p.path);
        }
        if (c.kind == Kind::Bare) {
            EXPECT_EQ(c.name, p.name);
        }
    }
}

TEST(PluginPath, AnApplicationFolderOnAShareOrWithoutItsBackslash) {
    // A share folder given without its trailing backslash works the same as a drive folder.
    PluginPath p = kq::ResolvePluginPath(L"\\\\srv\\tools\\KQ", L"x\\A.dll");
    EXPECT_EQ(Kind::Inside, p.kind);
    EXPECT_EQ(L"\\\\srv\\tools\\KQ\\x\\A.dll", p.path);
    EXPECT_EQ(Kind::Refused, kq::ResolvePluginPath(L"\\\\srv\\tools\\KQ", L"..\\A.dll").kind);
    // No usable application folder: nothing is loaded.
    EXPECT_EQ(Kind::Refused, kq::ResolvePluginPath(L"", L"A.dll").kind);
    EXPECT_EQ(Kind::Refused, kq::ResolvePluginPath(L"relative\\", L"A.dll").kind);
}

} // namespace
