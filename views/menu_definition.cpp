/*
 * Reads a menu's definition from a profile file and lays out its tree. The readers pick the file
 * for a start mode and fill in the title, the menu-wide settings and one entry per MENUITEM_
 * section, with colours packed from three channel keys. The tree functions work on a vector of
 * MenuNode, where each node names its parent by item id, with 0 for none. They return node indices
 * or list positions, and -1 where nothing matches.
 */
#include "views/menu_definition.h"

#include <cwchar>

namespace kq {

namespace {

constexpr wchar_t kAppSetting[] = L"APP_SETTING";
constexpr wchar_t kSettings[] = L"SETTINGS";
constexpr wchar_t kEntryPrefix[] = L"MENUITEM_";
constexpr size_t kEntryPrefixLength = 9;

// If any of the three keys is missing (read as -1), the whole colour takes the fallback.
uint32_t ReadColour(const IProfileSource& file, const std::wstring& section, const wchar_t* r,
                    const wchar_t* g, const wchar_t* b, uint32_t fallback) {
    return ColourFromKeys(file.GetInt(section, r, -1), file.GetInt(section, g, -1),
                          file.GetInt(section, b, -1), fallback);
}

// Searches the list positions after at for the first node whose parentId is at's itemId. It
// returns that list position, not a node index, or -1.
int32_t FirstChild(const std::vector<MenuNode>& nodes, const std::vector<size_t>& list, size_t at) {
    for (size_t k = at + 1; k < list.size(); ++k)
        if (nodes[list[k]].parentId == nodes[list[at]].itemId) return static_cast<int32_t>(k);
    return -1;
}

// Returns the first node index with that itemId, so when ids are duplicated, later nodes are never
// found as parents.
int32_t FirstWithId(const std::vector<MenuNode>& nodes, int32_t itemId) {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].itemId == itemId) return static_cast<int32_t>(i);
    return -1;
}

} // namespace

std::wstring MenuFileName(int32_t startMode) {
    switch (startMode) {
    case 1:
        return L"MENUITEM_LOGO.DAT";
    case 2:
        return L"MENUITEM_PRNCTRL.DAT";
    case 3:
        return L"MENUITEM_REMOTE.DAT";
    case 5:
        return L"MENUITEM_COUPON.DAT";
    case 6:
        return L"MENUITEM_SAVEFILE.DAT";
    case 7:
        return L"MENUITEM_SAVEFILE_CERT.DAT";
    case 100:
        return L"MENUITEM_QDR_5.DAT";
    case 110:
        return L"MENUITEM_QDR_5_LOGO.DAT";
    default:
        return L"MENUITEM.DAT";
    }
}

MenuTitle ReadMenuTitle(const IProfileSource& file) {
    MenuTitle t;
    t.title = file.GetString(kAppSetting, L"TITLE");
    t.addVersion = file.GetInt(kAppSetting, L"TITLE_ADD_VERSION", 0) == 1;
    return t;
}

uint32_t ColourFromKeys(int32_t r, int32_t g, int32_t b, uint32_t fallback) {
    // A negative channel gives the fallback. Otherwise each channel is taken modulo 256, with red
    // in the low byte: r=300, g=1, b=2 gives 44 | 256 | 131072 = 131372.
    if (r < 0 || g < 0 || b < 0) return fallback;
    return static_cast<uint32_t>(r % 256) | (static_cast<uint32_t>(g % 256) << 8) |
           (static_cast<uint32_t>(b % 256) << 16);
}

int32_t MenuSettings::IndentOf(int32_t level) const {
    // Levels are clamped to 0..4: level 7 uses indents[4] and -2 uses indents[0].
    if (level < 0) level = 0;
    return indents[level > 4 ? 4 : level];
}

MenuSettings ReadMenuSettings(const IProfileSource& file) {
    MenuSettings s;
    const std::wstring sec = kSettings;
    const wchar_t* indentKeys[5] = {L"LEVEL1_INDENT", L"LEVEL2_INDENT", L"LEVEL3_INDENT",
                                    L"LEVEL4_INDENT", L"LEVEL5_INDENT"};
    for (int i = 0; i < 5; ++i)
        s.indents[i] = file.GetInt(sec, indentKeys[i], s.indents[i]);
    s.itemHeight = file.GetInt(sec, L"MENU_ITEM_HEIGHT", -1);
    s.itemWidth = file.GetInt(sec, L"MENU_ITEM_WIDTH", -1);
    s.backgroundBitmap = file.GetString(sec, L"BACKGROUND_BITMAP");
    s.selectedBitmap = file.GetString(sec, L"ITEM_SELECTED_BITMAP");
    s.selectingBitmap = file.GetString(sec, L"ITEM_SELECTING_BITMAP");
    s.stretch = file.GetInt(sec, L"ITEM_BITMAP_STRETCH", 0) == 1;
    s.transparent = file.GetInt(sec, L"ITEM_BITMAP_BK_TRANSPARENT", 0) == 1;
    s.defaultFontSize = file.GetInt(sec, L"DEFALT_FONT_SIZE", -1);
    s.textColour = ReadColour(file, sec, L"DEFALT_FONT_COLOR_R", L"DEFALT_FONT_COLOR_G",
                              L"DEFALT_FONT_COLOR_B", 0);
    s.selectColour = ReadColour(file, sec, L"SELECT_FONT_COLOR_R", L"SELECT_FONT_COLOR_G",
                                L"SELECT_FONT_COLOR_B", 0);
    return s;
}

int32_t ViewFontPoints(int32_t defaultFontSize) {
    // A positive size gains 4 points, so 10 gives 14; zero or negative gives 0.
    return defaultFontSize > 0 ? defaultFontSize + 4 : 0;
}

bool IsMenuEntrySection(std::wstring_view name) {
    return name.size() >= kEntryPrefixLength &&
           name.substr(0, kEntryPrefixLength) == std::wstring_view(kEntryPrefix);
}

MenuEntryDef ReadMenuEntry(const IProfileSource& file, const std::wstring& section,
                           const MenuSettings& settings) {
    MenuEntryDef e;
    e.itemId = file.GetInt(section, L"ITEMID", 0);
    e.selectable = file.GetInt(section, L"SELECTING", 0);
    e.parentId = file.GetInt(section, L"PARENTITEMID", 0);
    e.module = file.GetString(section, L"USE_DLL_NAME");
    if (e.module.size() > 259) e.module.resize(259);
    e.bold = file.GetInt(section, L"FONT_BOLD", 0);
    e.fontSize = file.GetInt(section, L"FONT_SIZE", 0);
    // A colour left out of the entry, or given with a channel missing, falls back to the menu-wide
    // colour from SETTINGS.
    e.textColour = ReadColour(file, section, L"FONT_COLOR_R", L"FONT_COLOR_G", L"FONT_COLOR_B",
                              settings.textColour);
    e.selectColour = ReadColour(file, section, L"SELECT_FONT_COLOR_R", L"SELECT_FONT_COLOR_G",
                                L"SELECT_FONT_COLOR_B", settings.selectColour);
    e.string = file.GetString(section, L"STRING");
    e.nameKey = file.GetString(section, L"MENU_NAME_KEY");
    return e;
}

std::optional<int32_t> MenuStringId(std::wstring_view string) {
    // The id is the number after the last underscore: MENU_NAME_12 gives 12. Text after it that
    // does not start with a number gives 0 from wcstol; empty text or no underscore gives no id.
    const size_t at = string.rfind(L'_');
    if (string.empty() || at == std::wstring_view::npos) return std::nullopt;
    const std::wstring digits(string.substr(at + 1));
    return static_cast<int32_t>(std::wcstol(digits.c_str(), nullptr, 10));
}

bool KeepMenuEntry(bool loadPluginOk, bool hasModule, bool moduleLoaded, int32_t itemId,
                   int32_t parentId) {
    // A failed plug-in load drops every entry. An entry naming a module stays only if that module
    // loaded, and an entry without one stays unless both its ids are 0.
    if (!loadPluginOk) return false;
    if (hasModule) return moduleLoaded;
    return itemId != 0 || parentId != 0;
}

std::vector<size_t> PruneMenu(const std::vector<MenuNode>& nodes) {
    std::vector<size_t> list(nodes.size());
    for (size_t i = 0; i < list.size(); ++i)
        list[i] = i;
    // at does not advance after an erase, because the next entry has moved into its place.
    size_t at = 0;
    while (at < list.size()) {
        if (nodes[list[at]].selectable != 0) {
            ++at;
            continue;
        }
        // A non-selectable entry goes when no later entry is its child, and stays when its first
        // later child is selectable. Otherwise the chain of first later children decides, and
        // siblings are never checked. For A (id 1), B (id 2, parent 1) and C (id 3, parent 2,
        // selectable), A's first child B is not selectable but B's is, so A stays.
        int32_t child = FirstChild(nodes, list, at);
        bool remove = child < 0;
        if (!remove && nodes[list[static_cast<size_t>(child)]].selectable == 0) {
            // Follow the first later children; each step moves down the
            // list, so the chain ends.
            remove = true;
            for (int32_t k = FirstChild(nodes, list, static_cast<size_t>(child)); k >= 0;
                 k = FirstChild(nodes, list, static_cast<size_t>(k))) {
                if (nodes[list[static_cast<size_t>(k)]].selectable != 0) {
                    remove = false;
                    break;
                }
            }
        }
        if (remove)
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
        else
            ++at;
    }
    return list;
}

std::vector<int32_t> MenuLevels(const std::vector<MenuNode>& nodes) {
    // Levels are set in one forward pass, taking each parent's level at that moment. A parent
    // listed later still counts as 0, and an unknown parent leaves 0. For ids 1, 2 and 3, each the
    // child of the one before, the levels are 0, 1 and 2.
    std::vector<int32_t> levels(nodes.size(), 0);
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].parentId == 0) continue;
        const int32_t parent = FirstWithId(nodes, nodes[i].parentId);
        if (parent >= 0) levels[i] = levels[static_cast<size_t>(parent)] + 1;
    }
    return levels;
}

std::vector<int32_t> MenuTreeParents(const std::vector<MenuNode>& nodes) {
    std::vector<int32_t> parents(nodes.size(), -1);
    std::vector<std::vector<size_t>> children(nodes.size());
    std::vector<size_t> roots;
    for (size_t i = 0; i < nodes.size(); ++i) {
        int32_t found = -1;
        // The parent is sought only among earlier nodes, in pre-order starting from the first
        // root, so with duplicate ids the first match in that walk wins. A node with no earlier
        // parent gets -1 and becomes a root.
        if (nodes[i].parentId != 0) {
            // Pre-order walk of the nodes inserted so far.
            std::vector<size_t> stack(roots.rbegin(), roots.rend());
            while (!stack.empty() && found < 0) {
                const size_t n = stack.back();
                stack.pop_back();
                if (nodes[n].itemId == nodes[i].parentId) {
                    found = static_cast<int32_t>(n);
                    break;
                }
                for (auto c = children[n].rbegin(); c != children[n].rend(); ++c)
                    stack.push_back(*c);
            }
        }
        parents[i] = found;
        if (found >= 0)
            children[static_cast<size_t>(found)].push_back(i);
        else
            roots.push_back(i);
    }
    return parents;
}

std::vector<size_t> MenuAncestors(const std::vector<MenuNode>& nodes, size_t index) {
    std::vector<size_t> out;
    if (index >= nodes.size()) return out;
    std::vector<bool> passed(nodes.size(), false);
    passed[index] = true;
    size_t at = index;
    // Ancestors come nearest first, and the walk ends at parentId 0 or at an id no node has. For C
    // (index 2, parent 2), B (index 1, id 2, parent 1) and A (index 0, id 1), the result is {1,
    // 0}.
    while (nodes[at].parentId != 0) {
        const int32_t parent = FirstWithId(nodes, nodes[at].parentId);
        if (parent < 0 || passed[static_cast<size_t>(parent)]) break;
        at = static_cast<size_t>(parent);
        passed[at] = true;
        out.push_back(at);
    }
    return out;
}

int32_t FirstSelectableEntry(const std::vector<MenuNode>& nodes) {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].selectable == 1) return static_cast<int32_t>(i);
    return -1;
}

} // namespace kq
