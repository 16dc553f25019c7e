#include "ui/center_over.h"

#include <QRect>
#include <QWidget>

void center_over(QWidget* widget, const QWidget* center_on)
{
    if (!center_on)
        return;
    QRect area = widget->geometry();
    area.moveCenter(center_on->geometry().center());
    widget->setGeometry(area);
}
