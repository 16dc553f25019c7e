#include "ui/center_over.h"

#include <QRect>
#include <QWidget>
#include <QWindow>

void center_over(QWidget* widget, const QWidget* center_on)
{
    if (!center_on)
        return;
    QRect area = widget->geometry();
    area.moveCenter(center_on->geometry().center());
    widget->setGeometry(area);

    // Where the compositor places windows (Wayland) the geometry above is
    // ignored; a window that belongs to the main window is put over it.
    QWindow* owner = center_on->window()->windowHandle();
    if (!owner)
        return;
    widget->winId();
    widget->windowHandle()->setTransientParent(owner);
}
