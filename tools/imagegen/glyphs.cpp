/*
 * Draws line symbols in grid units. draw_glyph translates and scales the painter so the 24-unit
 * grid fills the box, and sets a pen whose width, divided by the scale, stays stroke_px wide in
 * output pixels; save and restore leave the caller's painter as it was. The helpers take their ink
 * from the current pen, so they are meant to run inside draw_glyph's setup. Outlines are stroked
 * with no brush; dot and fill set a brush in the pen colour only for their own call.
 */
#include "glyphs.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace imagegen {

namespace {

constexpr qreal grid = 24.0;

QColor ink(QPainter& p)
{
    return p.pen().color();
}

void dot(QPainter& p, qreal x, qreal y, qreal r)
{
    p.save();
    p.setBrush(ink(p));
    // With no pen the dot is exactly radius r, not widened by the stroke.
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(x, y), r, r);
    p.restore();
}

void fill(QPainter& p, const QPainterPath& path)
{
    p.save();
    p.setBrush(ink(p));
    p.drawPath(path); // the pen rounds the corners of the body
    p.restore();
}

void line(QPainter& p, qreal x1, qreal y1, qreal x2, qreal y2)
{
    p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void polyline(QPainter& p, std::initializer_list<QPointF> points)
{
    // An initializer_list's elements are contiguous, so begin() serves as the point array Qt
    // expects.
    p.drawPolyline(points.begin(), static_cast<int>(points.size()));
}

void polygon(QPainter& p, std::initializer_list<QPointF> points)
{
    p.drawPolygon(points.begin(), static_cast<int>(points.size()));
}

} // namespace

void draw_glyph(QPainter& p, glyph g, const QRectF& box, const QColor& colour, qreal stroke_px)
{
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / grid, box.height() / grid);
    // Example: a 25-pixel box with stroke 1.9 gives a pen 1.9 * 24 / 25 = 1.824 units wide, which
    // the scale turns back into 1.9 pixels; only the box width is used.
    QPen pen(colour, stroke_px * grid / box.width(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    g(p);
    p.restore();
}

void glyph_chart(QPainter& p)
{
    p.drawRoundedRect(QRectF(3, 3, 18, 18), 3.5, 3.5);
    // Three bars share a base at 16.5 and rise 4, 8.5 and 6 units inside the 18-unit frame.
    line(p, 8, 16.5, 8, 12.5);
    line(p, 12, 16.5, 12, 8);
    line(p, 16, 16.5, 16, 10.5);
}

void glyph_globe(QPainter& p)
{
    p.drawEllipse(QPointF(12, 12), 9, 9);
    // The narrow ellipse, 3.8 wide and as tall as the outline, draws the central meridian.
    p.drawEllipse(QPointF(12, 12), 3.8, 9);
    line(p, 3, 12, 21, 12);
}

void glyph_cube(QPainter& p)
{
    // A hexagon outline; the polyline and the line then draw the three inner edges that meet at
    // the centre point 12, 11.8.
    polygon(p, {{12, 2.8}, {20.2, 7.3}, {20.2, 16.7}, {12, 21.2}, {3.8, 16.7}, {3.8, 7.3}});
    polyline(p, {{3.8, 7.3}, {12, 11.8}, {20.2, 7.3}});
    line(p, 12, 11.8, 12, 21.2);
}

void glyph_gear(QPainter& p)
{
    // Eight teeth: each tooth is a flat top on the outer radius joined to
    // the root circle; the joins are rounded by the pen.
    constexpr int teeth = 8;
    constexpr qreal outer = 10.2, root = 7.6, top_half = 11.0, base_half = 19.0;
    QPainterPath path;
    for (int i = 0; i < teeth; ++i) {
        const qreal centre = i * 360.0 / teeth;
        // Each tooth adds four points: two on the root circle at ±19 degrees and two on the outer
        // circle at ±11 degrees. Tooth 0 gives -19 (7.6), -11 (10.2), 11 (10.2) and 19 (7.6);
        // tooth 1 starts at 26, so the root segment runs from 19 to 26.
        for (qreal angle : {centre - base_half, centre - top_half, centre + top_half, centre + base_half}) {
            // The 15-degree threshold falls between 11 and 19, which separates top points from
            // root points.
            const bool on_top = std::abs(angle - centre) < 15;
            const qreal r = on_top ? outer : root;
            const qreal rad = angle * M_PI / 180.0;
            const QPointF point(12 + r * std::cos(rad), 12 + r * std::sin(rad));
            // All 32 points form one path: the first point moves, the rest draw lines, and
            // closeSubpath joins the last back to the first.
            if (path.elementCount() == 0)
                path.moveTo(point);
            else
                path.lineTo(point);
        }
    }
    path.closeSubpath();
    p.drawPath(path);
    // The hub is a stroked circle, not a filled one, so it reads as a hole.
    p.drawEllipse(QPointF(12, 12), 3.2, 3.2);
}

void glyph_info(QPainter& p)
{
    p.drawEllipse(QPointF(12, 12), 9, 9);
    dot(p, 12, 7.6, 1.35);
    line(p, 12, 11, 12, 16.6);
}

void glyph_document(QPainter& p)
{
    polygon(p, {{5, 3}, {14, 3}, {19, 8}, {19, 21}, {5, 21}});
    polyline(p, {{14, 3}, {14, 8}, {19, 8}});
    line(p, 8.5, 12.5, 15.5, 12.5);
    line(p, 8.5, 16.5, 15.5, 16.5);
}

void glyph_info_mark(QPainter& p)
{
    dot(p, 12, 5.8, 1.9);
    line(p, 12, 10.5, 12, 18.5);
}

void glyph_exclaim(QPainter& p)
{
    line(p, 12, 5.5, 12, 13.5);
    dot(p, 12, 18.2, 1.9);
}

void glyph_check(QPainter& p)
{
    polyline(p, {{5.5, 12.5}, {10, 17}, {18.5, 7.5}});
}

void glyph_cross(QPainter& p)
{
    line(p, 7, 7, 17, 17);
    line(p, 17, 7, 7, 17);
}

void glyph_plus(QPainter& p)
{
    line(p, 12, 5.5, 12, 18.5);
    line(p, 5.5, 12, 18.5, 12);
}

void glyph_minus(QPainter& p)
{
    line(p, 5.5, 12, 18.5, 12);
}

// Low enough that a 2-pixel bar on a 25-pixel button covers whole rows.
void glyph_dash(QPainter& p)
{
    line(p, 7, 13, 17, 13);
}

void glyph_triangle_alert(QPainter& p)
{
    polygon(p, {{12, 3.5}, {21.5, 19.5}, {2.5, 19.5}});
    line(p, 12, 9, 12, 13.5);
    dot(p, 12, 16.5, 1.2);
}

void glyph_sliders(QPainter& p)
{
    const qreal rows[] = {5.5, 12, 18.5};
    // One knob per row at a different x, so the three sliders do not line up.
    const qreal knobs[] = {15, 8.5, 13};
    for (int i = 0; i < 3; ++i) {
        line(p, 3.5, rows[i], 20.5, rows[i]);
        dot(p, knobs[i], rows[i], 2.6);
    }
}

void glyph_lock(QPainter& p)
{
    QPainterPath shackle;
    shackle.moveTo(7.5, 10.5);
    shackle.lineTo(7.5, 7.5);
    // Starting at 180 degrees and sweeping -180 traces the upper half of the 9-unit circle, from
    // 7.5 through the top at y 3 to 16.5, which forms the shackle's arch.
    shackle.arcTo(QRectF(7.5, 3, 9, 9), 180, -180);
    shackle.lineTo(16.5, 10.5);
    p.drawPath(shackle);
    p.drawRoundedRect(QRectF(4.5, 10.5, 15, 10.5), 2, 2);
    dot(p, 12, 15.7, 1.6);
}

void glyph_code(QPainter& p)
{
    polyline(p, {{7.5, 6.5}, {2.5, 12}, {7.5, 17.5}});
    polyline(p, {{16.5, 6.5}, {21.5, 12}, {16.5, 17.5}});
    line(p, 13.8, 4.5, 10.2, 19.5);
}

void glyph_house(QPainter& p)
{
    polyline(p, {{2.5, 11.5}, {12, 3}, {21.5, 11.5}});
    polyline(p, {{5.5, 9}, {5.5, 20.5}, {18.5, 20.5}, {18.5, 9}});
    polyline(p, {{10, 20.5}, {10, 14.5}, {14, 14.5}, {14, 20.5}});
}

void glyph_user(QPainter& p)
{
    p.drawEllipse(QPointF(12, 7.5), 4.2, 4.2);
    QPainterPath shoulders;
    const QRectF body(4, 14, 16, 14);
    shoulders.arcMoveTo(body, 180);
    // The same upper-half arc, on an ellipse centred at y 21; closeSubpath adds the flat chord
    // along y 21.
    shoulders.arcTo(body, 180, -180);
    shoulders.closeSubpath();
    // Only the upper half of the ellipse shows; the bottom edge is the cut.
    p.save();
    p.setClipRect(QRectF(0, 0, grid, 21));
    p.drawPath(shoulders);
    p.restore();
    // The clip cut the stroke along the chord, so this line redraws the base with round ends.
    line(p, 4, 21, 20, 21);
}

void glyph_tiles(QPainter& p)
{
    // Four 7-unit tiles with a 3-unit gap between them, inside 3.5 to 20.5.
    for (qreal x : {3.5, 13.5})
        for (qreal y : {3.5, 13.5})
            p.drawRoundedRect(QRectF(x, y, 7, 7), 1.8, 1.8);
}

void glyph_dots(QPainter& p)
{
    // Spaced so that on a 15-pixel canvas the dots sit on pixel centres.
    for (qreal x : {5.6, 12.0, 18.4})
        dot(p, x, 12, 2.6);
}

void glyph_horn(QPainter& p)
{
    QPainterPath body;
    body.moveTo(3, 9);
    body.lineTo(7.5, 9);
    body.lineTo(14, 4.5);
    body.lineTo(14, 19.5);
    body.lineTo(7.5, 15);
    body.lineTo(3, 15);
    body.closeSubpath();
    // The body is filled and stroked, so its corners are rounded by the pen.
    fill(p, body);
    QPainterPath wave;
    const QRectF arc(11, 5.5, 10, 13);
    wave.arcMoveTo(arc, 55);
    // Starting at 55 degrees and sweeping -110 draws the right side of the ellipse, from upper
    // right through 0 degrees to lower right.
    wave.arcTo(arc, 55, -110);
    p.drawPath(wave);
}

void glyph_vee(QPainter& p)
{
    polyline(p, {{5, 6}, {12, 18.5}, {19, 6}});
}

} // namespace imagegen
