#pragma once
// Drawing of the menu tree: one function paints one item completely from its
// state and look into any device context (the tree's custom-draw stage, a
// memory bitmap in a test, the picture command), and one paints the
// background behind the items.

#include <windows.h>

#include <string>

#include "fw/gdi.h"
#include "views/menu_definition.h"

namespace kq {

inline constexpr wchar_t kMenuFaceName[] = L"Meiryo UI";
inline constexpr COLORREF kMenuGroupTextColour = RGB(0, 0, 160);
inline constexpr int kMenuGroupPoints = 10;
inline constexpr int kMenuTextOffset = 12; // text starts this far right of the level's indent

// The six pictures: background, behind the hot, current and pressed item,
// and the group glyphs. A picture file named by the menu definition is used
// when it loads, the module's built-in bitmap otherwise.
struct MenuPictures {
    fw::Bitmap background; // 132
    fw::Bitmap hot;        // 133
    fw::Bitmap selected;   // 134
    fw::Bitmap selecting;  // 136
    fw::Bitmap collapsed;  // 180
    fw::Bitmap expanded;   // 181
};
MenuPictures LoadMenuPictures(const MenuSettings& settings, HINSTANCE resources);
SIZE PictureSize(HBITMAP picture);

// The face every item is drawn in: "Meiryo UI" when the machine has it,
// otherwise the dialog font's face (the system's message font), so that the
// text never falls back to a bitmap font.
std::wstring MenuFaceName();

struct MenuItemState {
    bool current = false;
    bool pressed = false;
    bool hot = false;
    bool group = false;
    bool expanded = false; // a group's node is open
};

struct MenuItemLook {
    std::wstring text;
    int32_t level = 0;
    int32_t bold = 0;     // 1: bold
    int32_t fontSize = 0; // points; 0 the view's font
    COLORREF textColour = 0;
    COLORREF selectColour = 0;
};

struct MenuDrawStyle {
    const MenuPictures* pictures = nullptr;
    MenuSettings settings;
    int itemWidth = 0;
    int itemHeight = 0;
    int viewHeight = 0; // the background is anchored to the view's bottom
    LOGFONTW font{};    // the view's font (face already chosen)
};

// Paints `area` (view coordinates) with the background picture anchored to
// the bottom of a view `style.viewHeight` high; above the picture, the
// colour of its top-left pixel.
void DrawMenuBackground(HDC dc, const RECT& area, const MenuDrawStyle& style);
// Paints one item completely over `item` (view coordinates, full row).
void DrawMenuItem(HDC dc, const RECT& item, const MenuItemState& state, const MenuItemLook& look,
                  const MenuDrawStyle& style);
// The font an item is drawn with (exposed for tests).
LOGFONTW MenuItemFont(const MenuItemState& state, const MenuItemLook& look,
                      const MenuDrawStyle& style, int dpiY);

} // namespace kq
