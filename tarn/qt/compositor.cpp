/*
 * Answers whether translucency is blended: a value fixed by assume_compositing wins, else X11 asks
 * for a compositing manager, and any other platform answers true.
 */
#include "tarn/qt/compositor.h"

#include <QX11Info>

#include <optional>

namespace tarn {
namespace qt {
namespace {

std::optional<bool> assumed;

} // namespace

bool compositing()
{
    if (assumed)
        return *assumed;
    if (QX11Info::isPlatformX11())
        return QX11Info::isCompositingManagerRunning();
    return true;
}

void assume_compositing(bool running)
{
    assumed = running;
}

void ask_window_system()
{
    assumed.reset();
}

} // namespace qt
} // namespace tarn
