#pragma once
// Moving a frameless window with the pointer. The window system does it
// where it can: Wayland places windows itself and ignores a window that
// moves itself; X11 window managers snap and keep the window on screen.

class QWindow;

namespace tarn {
namespace qt {

// Asks the window system to move `window` with the pointer while the button
// pressed now is held. False when it cannot (no such window yet, a platform
// or window manager without the request): the caller moves the window itself.
bool ask_system_move(QWindow* window);

} // namespace qt
} // namespace tarn
