#pragma once
// Whether the window system blends a translucent window with what lies
// beneath it. On X11 that takes a compositing manager; Wayland always
// composes; the offscreen platform draws translucency itself. GUI thread only.

namespace tarn {
namespace qt {

bool compositing();

// Fixes the answer (tests and the snapshot tool show both frames) until
// ask_window_system() goes back to asking.
void assume_compositing(bool running);
void ask_window_system();

} // namespace qt
} // namespace tarn
