#pragma once
// The menu definition file, read as values: which file a start mode uses,
// its APP_SETTING and SETTINGS sections, its entries, and the rules over the
// entry list (display-name ids, pruning, levels, where each node goes in the
// tree, ancestors). No window and no file access here: the file is read
// through IProfileSource (views/menu_profile.h reads it with the platform's
// profile functions), so all of this is tested on values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kq {

// A profile (INI) file as the platform's profile functions read it.
class IProfileSource {
public:
    virtual ~IProfileSource() = default;
    // Every section name, in file order.
    virtual std::vector<std::wstring> SectionNames() const = 0;
    // The integer reader: the key's number (a sign and leading digits), or
    // `fallback` when the key is missing.
    virtual int32_t GetInt(const std::wstring& section, const wchar_t* key,
                           int32_t fallback) const = 0;
    // The string reader with a limit of 260 characters (259 and the NUL);
    // empty when the key is missing.
    virtual std::wstring GetString(const std::wstring& section, const wchar_t* key) const = 0;
};

// "MENUITEM.DAT" and its variants by start mode (any other mode: MENUITEM.DAT).
std::wstring MenuFileName(int32_t startMode);

struct MenuTitle {
    std::wstring title; // empty: the main window keeps its title
    bool addVersion = false;
};
MenuTitle ReadMenuTitle(const IProfileSource& file);

// Colour from three component keys: used only when all three are 0 or more
// (each taken modulo 256, packed red, green, blue in the low three bytes).
uint32_t ColourFromKeys(int32_t r, int32_t g, int32_t b, uint32_t fallback);

struct MenuSettings {
    int32_t indents[5] = {6, 12, 24, 24, 24}; // left offset of levels 0 .. 4 and deeper
    int32_t itemHeight = -1;                  // -1: the tree control's own
    int32_t itemWidth = -1;                   // -1: the selected-item picture's width
    std::wstring backgroundBitmap;            // empty or unloadable: the built-in picture
    std::wstring selectedBitmap;
    std::wstring selectingBitmap;
    bool stretch = false;
    bool transparent = false;
    int32_t defaultFontSize = -1; // points; the view's font is 4 points larger
    uint32_t textColour = 0;
    uint32_t selectColour = 0;

    int32_t IndentOf(int32_t level) const;
};
MenuSettings ReadMenuSettings(const IProfileSource& file);

// The view's font size in points for a DEFALT_FONT_SIZE, or 0 when the file
// gives none (0 or less): the view then keeps the tree control's font rather
// than a font of 3 points.
int32_t ViewFontPoints(int32_t defaultFontSize);

// Sections that are entries: their names begin with "MENUITEM_".
bool IsMenuEntrySection(std::wstring_view name);

struct MenuEntryDef {
    int32_t itemId = 0;
    int32_t selectable = 0;
    int32_t parentId = 0;
    std::wstring module; // at most 259 characters
    int32_t bold = 0;
    int32_t fontSize = 0;
    uint32_t textColour = 0;
    uint32_t selectColour = 0;
    std::wstring string;  // "STRING"
    std::wstring nameKey; // "MENU_NAME_KEY"
};
MenuEntryDef ReadMenuEntry(const IProfileSource& file, const std::wstring& section,
                           const MenuSettings& settings);

// The screen-string id a "STRING" value names: the decimal number after its
// last underscore. None for an empty value or one without an underscore.
std::optional<int32_t> MenuStringId(std::wstring_view string);

// Whether an entry read from the file stays: its plug-in loaded (or it has
// none), and either it has a module that is bound or, without one, its ids
// are not both 0.
bool KeepMenuEntry(bool loadPluginOk, bool hasModule, bool moduleLoaded, int32_t itemId,
                   int32_t parentId);

// What the list rules look at of an entry.
struct MenuNode {
    int32_t itemId = 0;
    int32_t parentId = 0;
    int32_t selectable = 0;
};

// Groups (selectable 0) whose first later child is missing, or is a group
// whose chain of first later children never reaches a selectable entry, are
// removed; the walk stays at the same place after a removal. Answers the
// indexes of the entries that stay, in order.
std::vector<size_t> PruneMenu(const std::vector<MenuNode>& nodes);

// Level 0 at the top; otherwise one more than the first entry (in list
// order) whose item id is the parent id, or 0 when there is none.
std::vector<int32_t> MenuLevels(const std::vector<MenuNode>& nodes);

// Where each entry is inserted when the tree is built in list order: the
// index of the entry whose node it becomes the last child of (the first
// node in pre-order of the tree so far whose entry has the parent id), or
// -1 for a top-level node (parent 0, or no such node yet).
std::vector<int32_t> MenuTreeParents(const std::vector<MenuNode>& nodes);

// The ancestors of an entry, nearest first: through the first entry whose
// item id is the parent id, and so on. Stops at the top, at a parent that
// does not exist, and at an entry already passed (a cycle in the file).
std::vector<size_t> MenuAncestors(const std::vector<MenuNode>& nodes, size_t index);

// The first entry whose selectable value is exactly 1, or -1.
int32_t FirstSelectableEntry(const std::vector<MenuNode>& nodes);

} // namespace kq
