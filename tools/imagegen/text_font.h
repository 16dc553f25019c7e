#pragma once
// The one typeface the images use for their few words; fixed so the images
// come out the same on every run.

#include <QFont>

namespace imagegen {

inline constexpr const char* text_family = "WenQuanYi Micro Hei";

QFont text_font(int pixel_size, bool bold);
// Whether the typeface is really installed rather than substituted.
bool text_font_installed();

} // namespace imagegen
