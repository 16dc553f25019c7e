/*
 * Builds, once, the list of every interface image, with its file name, pixel size and picture,
 * from the painters declared in image_table.h. The table holds 32 fixed entries, then 12
 * navigation images, 9 window buttons and 7 editor-section icons, 60 in all, in the order build
 * adds them. The function-local static is built on the first call and shared after that.
 */
#include "image_table.h"

#include "palette.h"

namespace imagegen {

namespace {

using namespace palette;

// Fully transparent, used as the wash of a button at rest.
const QColor none(0, 0, 0, 0);

struct symbol {
    const char* stem;
    glyph g;
};

// The look of a button in one state; states go normal, under the mouse,
// pressed, as the files _0, _1 and _2.
struct button_state {
    QColor ink;
    QColor wash;
};

void add_navigation(std::vector<image_spec>& out)
{
    // Each of the six symbols yields two 25 x 25 images, grey and blue, drawn with the same
    // 1.9-pixel stroke.
    const symbol entries[] = {{"data", glyph_chart},   {"website", glyph_globe}, {"module", glyph_cube},
                              {"setting", glyph_gear}, {"about", glyph_info},    {"log", glyph_document}};
    for (const auto& e : entries) {
        out.push_back({QStringLiteral("icon_%1_gray.png").arg(e.stem), {25, 25}, line_icon(e.g, nav_grey, 1.9)});
        out.push_back({QStringLiteral("icon_%1_blue.png").arg(e.stem), {25, 25}, line_icon(e.g, nav_blue, 1.9)});
    }
}

void add_window_buttons(std::vector<image_spec>& out)
{
    // Index i selects the state and also becomes the file suffix, so the three arrays must keep
    // the order normal, under the mouse, pressed.
    const button_state minimise[] = {{nav_grey, none}, {accent, accent_soft}, {accent_dark, accent_soft_pressed}};
    const button_state close[] = {{nav_grey, none}, {white, error}, {white, error_dark}};
    const button_state dialog_close[] = {{white, none}, {white, error}, {white, error_dark}};
    for (int i = 0; i < 3; ++i) {
        out.push_back({QStringLiteral("btn_min_%1.png").arg(i),
                       {25, 25},
                       window_button(glyph_dash, minimise[i].ink, minimise[i].wash, 13, 2)});
        out.push_back({QStringLiteral("btn_close_%1.png").arg(i),
                       {25, 25},
                       window_button(glyph_cross, close[i].ink, close[i].wash, 13, 1.6)});
        // The dialog close button is 30 x 30 and is drawn with bar_button; at rest its ink is
        // white instead of grey.
        out.push_back({QStringLiteral("btn_close_max_%1.png").arg(i),
                       {30, 30},
                       bar_button(glyph_cross, dialog_close[i].ink, dialog_close[i].wash, 14, 1.6)});
    }
}

void add_editor_sections(std::vector<image_spec>& out)
{
    // Seven section icons, all 15 x 15 in the accent colour with a 1.3-pixel stroke; "log" reuses
    // the navigation's document symbol.
    const symbol sections[] = {{"base", glyph_sliders}, {"domain", glyph_lock},   {"lua", glyph_code},
                               {"log", glyph_document}, {"default", glyph_house}, {"session", glyph_user},
                               {"other", glyph_tiles}};
    for (const auto& s : sections)
        out.push_back(
            {QStringLiteral("icon_create_website_%1.png").arg(s.stem), {15, 15}, line_icon(s.g, accent, 1.3)});
}

std::vector<image_spec> build()
{
    // The fixed entries come first, so the additions below append after them.
    std::vector<image_spec> out = {
        {"icon.png", {128, 128}, app_mark()},
        {"logo.png", {120, 20}, logo()},
        {"horn.png", {15, 15}, line_icon(glyph_horn, accent, 1.5)},

        {"icon_alert.png", {45, 45}, disc(accent, glyph_info_mark, 3, 0.58, 2)},
        {"icon_error.png", {45, 45}, disc(error, glyph_cross, 3, 0.58, 2)},
        {"icon_success.png", {45, 45}, disc(success, glyph_check, 3, 0.58, 2)},
        {"icon_warn.png", {45, 45}, disc(warning, glyph_exclaim, 3, 0.58, 2)},
        {"icon_lua.png", {45, 45}, lua_mark()},

        {"icon_website_console.png", {50, 50}, tile(nav_blue, glyph_globe, 2.6)},
        {"icon_error_console.png", {50, 50}, tile(error, glyph_triangle_alert, 2.6)},
        {"icon_failed_console.png", {50, 50}, tile(warning, glyph_exclaim, 2.6)},
        {"icon_website.png", {35, 35}, tile(accent, glyph_globe, 2)},
        {"icon_module_35_35.png", {35, 35}, tile(accent, glyph_cube, 2)},
        {"icon_create_20_20.png", {15, 15}, disc(text_button, glyph_plus, 1, 0.7)},

        {"btn_add_0.png", {20, 20}, ring(accent, glyph_plus, 1.5, 2)},
        {"btn_add_1.png", {20, 20}, disc(accent, glyph_plus, 2)},
        {"btn_delete_0.png", {20, 20}, ring(error, glyph_minus, 1.5, 2)},
        {"btn_delete_1.png", {20, 20}, disc(error, glyph_minus, 2)},
        {"btn_launch_0.png", {15, 15}, line_icon(glyph_dots, nav_grey, 1)},
        {"btn_launch_1.png", {15, 15}, line_icon(glyph_dots, accent, 1)},

        {"switch_open.png", {76, 28}, toggle(true, success, QStringLiteral("运行中"))},
        {"switch_close.png", {76, 28}, toggle(false, track_off, QStringLiteral("已停止"))},
        {"switch_installed.png", {76, 28}, toggle(true, accent, QStringLiteral("已安装"))},
        {"switch_uninstalled.png", {76, 28}, toggle(false, track_off, QStringLiteral("未安装"))},
        {"checkbox_check.png", {18, 18}, check_box(true)},
        {"checkbox_uncheck.png", {18, 18}, check_box(false)},
        {"radio_check.png", {18, 18}, radio(true)},
        {"radio_uncheck.png", {18, 18}, radio(false)},

        {"1.png", {10, 9}, scroll_arrow(true, line_light)},
        {"2.png", {10, 9}, scroll_arrow(true, nav_grey)},
        {"3.png", {10, 9}, scroll_arrow(false, line_light)},
        {"4.png", {10, 9}, scroll_arrow(false, nav_grey)},
    };
    add_navigation(out);
    add_window_buttons(out);
    add_editor_sections(out);
    return out;
}

} // namespace

const std::vector<image_spec>& image_table()
{
    // A function-local static is initialised exactly once, even if the first calls arrive at the
    // same time.
    static const std::vector<image_spec> table = build();
    return table;
}

} // namespace imagegen
