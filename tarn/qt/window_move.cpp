#include "tarn/qt/window_move.h"

#include <QWindow>

namespace tarn {
namespace qt {

bool ask_system_move(QWindow* window)
{
    return window && window->startSystemMove();
}

} // namespace qt
} // namespace tarn
