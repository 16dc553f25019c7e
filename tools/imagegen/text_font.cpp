/*
 * Makes fonts of the single fixed typeface at a pixel size and checks that font matching finds
 * that typeface itself.
 */
#include "text_font.h"

#include <QFontInfo>

namespace imagegen {

QFont text_font(int pixel_size, bool bold)
{
    QFont font(text_family);
    font.setPixelSize(pixel_size);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

bool text_font_installed()
{
    return QFontInfo(text_font(12, false)).family() == text_family;
}

} // namespace imagegen
