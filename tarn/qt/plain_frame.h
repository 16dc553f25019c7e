#pragma once
// The frame of a frameless window where nothing composes translucency: a
// transparent shadow margin would show black there, so it goes, and a
// 1-pixel line in the palette's dark colour marks the window's edge. GUI
// thread only.

class QWidget;

namespace tarn {
namespace qt {

// Drops the contents margins of `window`'s top layout (the shadow margin)
// and shrinks the window, its minimum and its fixed maximum by them, so the
// form inside keeps its size; then lays the edge line over the form. A
// window without a layout only gets the line.
void use_plain_frame(QWidget* window);

} // namespace qt
} // namespace tarn
