#pragma once
// Line symbols on a 24 x 24 design grid. draw_glyph maps the grid onto a box
// and sets a round pen in the ink colour; a symbol strokes with that pen and
// fills its solid parts (dots, bodies) with the same ink.

#include <QColor>
#include <QRectF>

class QPainter;

namespace imagegen {

using glyph = void (*)(QPainter&);

// stroke_px is the line width in output pixels, whatever the box size.
void draw_glyph(QPainter& p, glyph g, const QRectF& box, const QColor& ink, qreal stroke_px);

void glyph_chart(QPainter& p);     // framed bar chart: dashboard
void glyph_globe(QPainter& p);     // globe: web site
void glyph_cube(QPainter& p);      // cube: extension module
void glyph_gear(QPainter& p);      // gear: settings
void glyph_info(QPainter& p);      // "i" in a circle: about
void glyph_document(QPainter& p);  // page with lines: log
void glyph_info_mark(QPainter& p); // bare "i"
void glyph_exclaim(QPainter& p);   // bare "!"
void glyph_check(QPainter& p);     // tick
void glyph_cross(QPainter& p);     // diagonal cross
void glyph_plus(QPainter& p);
void glyph_minus(QPainter& p);
void glyph_dash(QPainter& p); // short low bar: minimise
void glyph_triangle_alert(QPainter& p);
void glyph_sliders(QPainter& p); // three sliders: basic settings
void glyph_lock(QPainter& p);    // padlock: certificate
void glyph_code(QPainter& p);    // "</>": scripts
void glyph_house(QPainter& p);   // house: default page
void glyph_user(QPainter& p);    // head and shoulders: session
void glyph_tiles(QPainter& p);   // four tiles: everything else
void glyph_dots(QPainter& p);    // three dots: more actions
void glyph_horn(QPainter& p);    // loudspeaker with a sound wave: notice
void glyph_vee(QPainter& p);     // the product's "V" mark

} // namespace imagegen
