/*
 * Builds the image kinds declared in painters.h as closures that capture their arguments by value
 * and, when called with a QPainter and a canvas size, draw one image onto that canvas. Most kinds
 * draw a shape with the small helpers below, then place a glyph from glyphs.h through draw_glyph
 * in a square centred on the canvas. Colours come from palette.h and words from text_font().
 * logo() calls app_mark() to paint its mark, so the two stay alike.
 */
#include "painters.h"

#include "palette.h"
#include "text_font.h"

#include <QPainter>
#include <QPainterPath>

namespace imagegen {

namespace {

QRectF centred_square(const QSizeF& canvas, qreal side)
{
    // Centres on both axes, e.g. a 24x20 canvas and side 14 give the box (5, 3, 14, 14).
    return QRectF((canvas.width() - side) / 2, (canvas.height() - side) / 2, side, side);
}

void fill_ellipse(QPainter& p, const QRectF& box, const QColor& colour)
{
    // No outline, so the shape is the brush alone; the brush stays set on the painter for later
    // draws.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(box);
}

void fill_rounded(QPainter& p, const QRectF& box, qreal radius, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(box, radius, radius);
}

} // namespace

painter line_icon(glyph g, const QColor& ink, qreal stroke_px)
{
    return [=](QPainter& p, const QSizeF& size) { draw_glyph(p, g, QRectF(QPointF(0, 0), size), ink, stroke_px); };
}

painter disc(const QColor& fill, glyph g, qreal stroke_px, qreal glyph_share, qreal halo_px)
{
    return [=](QPainter& p, const QSizeF& size) {
        // The half-pixel inset keeps the antialiased edge inside the canvas.
        const QRectF whole = QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5);
        if (halo_px > 0)
            fill_ellipse(p, whole, palette::white);
        // With a halo, the white ellipse shows as a ring around the fill, e.g. size 20 and halo
        // 1.5 give a 19-pixel white disc under a 16-pixel fill; with a halo of 0 only the fill is
        // drawn.
        fill_ellipse(p, whole.adjusted(halo_px, halo_px, -halo_px, -halo_px), fill);
        // The glyph square is a share of the width, e.g. 20 x 0.58 = 11.6 pixels.
        draw_glyph(p, g, centred_square(size, size.width() * glyph_share), palette::white, stroke_px);
    };
}

painter ring(const QColor& ink, glyph g, qreal ring_px, qreal stroke_px)
{
    return [=](QPainter& p, const QSizeF& size) {
        // The pen is centred on the ellipse path, so an inset of half the ring width plus half a
        // pixel keeps the whole stroke on the canvas, e.g. a 2-pixel ring gives an inset of 1.5.
        const qreal inset = ring_px / 2 + 0.5;
        p.setPen(QPen(ink, ring_px));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(QPointF(0, 0), size).adjusted(inset, inset, -inset, -inset));
        draw_glyph(p, g, centred_square(size, size.width() * 0.58), ink, stroke_px);
    };
}

painter tile(const QColor& fill, glyph g, qreal stroke_px)
{
    return [=](QPainter& p, const QSizeF& size) {
        // The corner radius scales with the tile, e.g. 32 pixels give a radius of 7.68.
        fill_rounded(p, QRectF(QPointF(0, 0), size), size.width() * 0.24, fill);
        draw_glyph(p, g, centred_square(size, size.width() * 0.56), palette::white, stroke_px);
    };
}

painter window_button(glyph g, const QColor& ink, const QColor& wash, qreal glyph_px, qreal stroke_px)
{
    return [=](QPainter& p, const QSizeF& size) {
        // A wash with alpha 0 draws nothing, leaving only the symbol; glyph_px here is an absolute
        // size, not a share.
        if (wash.alpha() > 0)
            fill_ellipse(p, QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5), wash);
        draw_glyph(p, g, centred_square(size, glyph_px), ink, stroke_px);
    };
}

painter bar_button(glyph g, const QColor& ink, const QColor& wash, qreal glyph_px, qreal stroke_px)
{
    return [=](QPainter& p, const QSizeF& size) {
        if (wash.alpha() > 0)
            p.fillRect(QRectF(QPointF(0, 0), size), wash);
        draw_glyph(p, g, centred_square(size, glyph_px), ink, stroke_px);
    };
}

painter toggle(bool on, const QColor& track, const QString& caption)
{
    return [=](QPainter& p, const QSizeF& size) {
        const qreal h = size.height();
        const QRectF whole(QPointF(0, 0), size);
        // A radius of half the inset height makes both ends of the track semicircles.
        fill_rounded(p, whole.adjusted(0.5, 0.5, -0.5, -0.5), h / 2 - 0.5, track);

        const qreal gap = 3, knob = h - 2 * gap;
        // The knob's diameter is the height less two gaps: on a 44x20 switch it is 14 pixels, at x
        // 27 when on and at x 3 when off.
        const qreal knob_x = on ? size.width() - gap - knob : gap;
        const QRectF knob_box(knob_x, gap, knob, knob);
        // Drawn first, half a pixel wider on each side and one pixel lower, so only a thin shade
        // shows around and under the knob.
        fill_ellipse(p, knob_box.adjusted(-0.5, 0, 0.5, 1), QColor(0, 0, 0, 40)); // soft edge
        fill_ellipse(p, knob_box, palette::white);

        // The caption takes the side away from the knob: on that 44x20 switch, (3, 0, 24, 20) when
        // on and (17, 0, 24, 20) when off.
        const QRectF text_box =
            on ? QRectF(gap, 0, knob_x - gap, h) : QRectF(knob_x + knob, 0, size.width() - knob - 2 * gap, h);
        p.setFont(text_font(12, true));
        p.setPen(on ? palette::white : palette::nav_grey);
        p.drawText(text_box, Qt::AlignCenter, caption);
    };
}

painter check_box(bool checked)
{
    return [=](QPainter& p, const QSizeF& size) {
        // The one-pixel margin and the further half-pixel inset below put the one-pixel rim on
        // pixel centres.
        const QRectF box = QRectF(QPointF(0, 0), size).adjusted(1, 1, -1, -1);
        // The darker rim keeps a ticked box visible on the accent tool bar.
        p.setPen(QPen(checked ? palette::accent_dark : palette::line_light, 1));
        p.setBrush(checked ? palette::accent : palette::white);
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        if (checked)
            draw_glyph(p, glyph_check, box.adjusted(1.5, 1.5, -1.5, -1.5), palette::white, 2);
    };
}

painter radio(bool checked)
{
    return [=](QPainter& p, const QSizeF& size) {
        // The ring is inset by 1.5 pixels; a checked radio adds a white dot 36% of the width
        // across, e.g. 5.76 pixels on a 16-pixel canvas.
        const QRectF box = QRectF(QPointF(0, 0), size).adjusted(1.5, 1.5, -1.5, -1.5);
        p.setPen(QPen(checked ? palette::accent_dark : palette::line_light, 1));
        p.setBrush(checked ? palette::accent : palette::white);
        p.drawEllipse(box);
        if (checked)
            fill_ellipse(p, centred_square(size, size.width() * 0.36), palette::white);
    };
}

painter scroll_arrow(bool up, const QColor& ink)
{
    return [=](QPainter& p, const QSizeF& size) {
        const qreal w = size.width(), h = size.height();
        // Pointing up puts the tip at 28% of the height and the base at 72%; pointing down swaps
        // them, and the base spans 15% to 85% of the width.
        const qreal tip = up ? h * 0.28 : h * 0.72, base = up ? h * 0.72 : h * 0.28;
        QPainterPath triangle;
        triangle.moveTo(w / 2, tip);
        triangle.lineTo(w * 0.85, base);
        triangle.lineTo(w * 0.15, base);
        triangle.closeSubpath();
        // A thin pen with round joins softens the corners of the filled triangle.
        p.setPen(QPen(ink, 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(ink);
        p.drawPath(triangle);
    };
}

painter app_mark()
{
    return [](QPainter& p, const QSizeF& size) {
        const qreal w = size.width();
        // A 256-pixel icon gets an 8-pixel inset, a 240-pixel square with radius 55.2, and a
        // 158.4-pixel glyph stroked at 28.8; below 64 pixels the square fills the canvas.
        const qreal inset = w >= 64 ? w / 32 : 0; // room for the rounded corners of big icons
        const QRectF square = QRectF(QPointF(0, 0), size).adjusted(inset, inset, -inset, -inset);
        fill_rounded(p, square, square.width() * 0.23, palette::accent);
        draw_glyph(p, glyph_vee, centred_square(size, square.width() * 0.66), palette::white, square.width() * 0.12);
    };
}

painter logo()
{
    return [](QPainter& p, const QSizeF& size) {
        const QString name = QStringLiteral("Velquin");
        const QFont font = text_font(17, true);
        const qreal mark = size.height(), gap = 5;
        const qreal text_w = QFontMetricsF(font).horizontalAdvance(name);
        // Centres mark, gap and name together, e.g. width 120, height 24 and a 60-pixel name give
        // left = (120 - 24 - 5 - 60) / 2 = 15.5.
        const qreal left = (size.width() - mark - gap - text_w) / 2;

        // The translation lets the mark paint from its own origin; restore undoes it before the
        // name is drawn.
        p.save();
        p.translate(left, 0);
        app_mark()(p, QSizeF(mark, mark));
        p.restore();

        p.setFont(font);
        p.setPen(palette::logo_text);
        // The box runs two pixels past the measured advance of the name.
        p.drawText(QRectF(left + mark + gap, 0, text_w + 2, size.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    };
}

painter lua_mark()
{
    // Laid out on a 45-pixel grid, scaled to the canvas.
    return [](QPainter& p, const QSizeF& size) {
        p.save();
        // After this scale every coordinate, the font size included, is in grid units, e.g. a
        // 90-pixel canvas draws everything twice as large.
        p.scale(size.width() / 45, size.height() / 45);
        const QPointF planet(20.5, 24.5);
        const qreal radius = 19.5;
        // The planet spans x 1 to 40 and y 5 to 44 on the grid.
        fill_ellipse(p, QRectF(planet - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)), palette::lua);
        fill_ellipse(p, QRectF(25.5, 12, 9, 9), palette::white); // the hole
        fill_ellipse(p, QRectF(35, 1, 9, 9), palette::lua);      // the moon
        p.setFont(text_font(14, true));
        p.setPen(palette::white);
        // The name is centred across the planet in a band from y 20.5 to 36.5.
        p.drawText(QRectF(planet.x() - radius, planet.y() - 4, 2 * radius, 16), Qt::AlignCenter, QStringLiteral("Lua"));
        p.restore();
    };
}

} // namespace imagegen
