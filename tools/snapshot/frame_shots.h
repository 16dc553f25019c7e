#pragma once
// The main window and a message box in both frames of the window base: the
// shadow where a compositor blends it, the plain frame where none runs.

#include <QDir>

// Saves frame_shadow_main, frame_shadow_messagebox, frame_plain_main and
// frame_plain_messagebox; false when one could not be taken or written.
bool shoot_frames(const QDir& out);
