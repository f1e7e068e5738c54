// The menu tree's pictures for the picture command: a sample menu drawn item
// by item with the view's own drawing function (views/menu_draw.h), in every
// state an item can show, into a memory bitmap saved as BMP.
#include "tools/menu_pictures.h"

#include <windows.h>

#include "fw/gdi.h"
#include "fw/window.h"
#include "tools/shots.h"
#include "views/menu_draw.h"
#include "views/menu_profile.h"

namespace {

struct Row {
    const wchar_t* text;
    int level;
    kq::MenuItemState state;
};

} // namespace

bool SaveMenuPictures(const std::wstring& folder) {
    // The settings of the installed MENUITEM.DAT (the build's installation
    // folder beside bin\), or the defaults.
    wchar_t exe[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring dist = exe;
    dist.erase(dist.find_last_of(L'\\'));
    dist.erase(dist.find_last_of(L'\\') + 1);
    const kq::ProfileFile file(dist + L"dist\\MENUITEM.DAT");
    const kq::MenuSettings settings = kq::ReadMenuSettings(file);
    kq::MenuPictures pictures = kq::LoadMenuPictures(settings, fw::ResourceInstance());

    kq::MenuDrawStyle style;
    style.pictures = &pictures;
    style.settings = settings;
    style.itemWidth = kq::PictureSize(pictures.selected.get()).cx;
    style.itemHeight = settings.itemHeight > 0 ? settings.itemHeight : 24;
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof style.font, &style.font);
    HDC screen = ::GetDC(nullptr);
    const int points = kq::ViewFontPoints(settings.defaultFontSize);
    if (points > 0)
        style.font.lfHeight = -::MulDiv(points, ::GetDeviceCaps(screen, LOGPIXELSY), 72);
    const std::wstring face = kq::MenuFaceName();
    wcsncpy(style.font.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    style.font.lfQuality = CLEARTYPE_QUALITY;

    // Every state: current, pressed, hot, plain; groups open and closed.
    const Row rows[] = {
        {L"Printer Settings", 0, {false, false, false, true, true}},
        {L"Memory Switches", 1, {true, false, false, false, false}},
        {L"Customize Values", 1, {false, false, true, false, false}},
        {L"Maintenance", 0, {false, false, false, true, true}},
        {L"Printer Test", 1, {false, true, true, false, false}},
        {L"Network", 0, {false, false, false, true, false}},
    };
    const int width = style.itemWidth > 0 ? style.itemWidth : 200;
    const int height = 500;
    style.viewHeight = height;
    fw::MemoryDC dc(::CreateCompatibleDC(screen));
    fw::Bitmap bmp(::CreateCompatibleBitmap(screen, width, height));
    ::ReleaseDC(nullptr, screen);
    bool ok = false;
    {
        fw::SelectGuard pick(dc.get(), bmp.get());
        kq::DrawMenuBackground(dc.get(), {0, 0, width, height}, style);
        int top = 0;
        for (const Row& r : rows) {
            kq::MenuItemLook look;
            look.text = r.text;
            look.level = r.level;
            look.textColour = settings.textColour;
            look.selectColour = settings.selectColour;
            kq::DrawMenuItem(dc.get(), {0, top, width, top + style.itemHeight}, r.state, look,
                             style);
            top += style.itemHeight;
        }
    }
    ok = kqtools::SaveBitmap(dc.get(), bmp.get(), width, height, folder + L"menu_tree.bmp");
    return ok;
}
