#pragma once
// The kinds of image: each function returns a painter that draws one image
// of that kind onto a transparent canvas of the image's size.

#include "glyphs.h"

#include <QColor>
#include <QSizeF>
#include <QString>

#include <functional>

class QPainter;

namespace imagegen {

using painter = std::function<void(QPainter&, const QSizeF&)>;

// A symbol alone, in ink, filling the canvas.
painter line_icon(glyph g, const QColor& ink, qreal stroke_px);
// A solid disc with a white symbol: message kinds, small create badge. A
// white halo of halo_px keeps the disc apart from a background of its own
// colour (the accent tool bar of the log viewer).
painter disc(const QColor& fill, glyph g, qreal stroke_px, qreal glyph_share = 0.58, qreal halo_px = 0);
// A ring and a symbol in the same ink: idle table buttons.
painter ring(const QColor& ink, glyph g, qreal ring_px, qreal stroke_px);
// A rounded square with a white symbol: dashboard tiles, row icons.
painter tile(const QColor& fill, glyph g, qreal stroke_px);
// A title-bar button: a symbol on an optional round wash.
painter window_button(glyph g, const QColor& ink, const QColor& wash, qreal glyph_px, qreal stroke_px);
// A title-bar button filling its square: the dialogs' close button.
painter bar_button(glyph g, const QColor& ink, const QColor& wash, qreal glyph_px, qreal stroke_px);
// A pill switch with its knob at the right when on, and a caption.
painter toggle(bool on, const QColor& track, const QString& caption);
painter check_box(bool checked);
painter radio(bool checked);
// The small triangle at either end of a scroll bar.
painter scroll_arrow(bool up, const QColor& ink);
// The product mark: a white "V" on an accent rounded square.
painter app_mark();
// The mark followed by the product name.
painter logo();
// The script language's round mark with its orbiting moon and name.
painter lua_mark();

} // namespace imagegen
