/*
 * Before the base class handles a press, it sets the pressed section's header font to normal
 * weight (50) in the model, so the text is drawn unbolded; a section with no font starts from the
 * default.
 */
#include "ui/CustomHeaderView.h"

#include <QFont>
#include <QMouseEvent>

CustomHeaderView::CustomHeaderView(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {}

CustomHeaderView::~CustomHeaderView() = default;

void CustomHeaderView::mousePressEvent(QMouseEvent* event)
{
    const int section = logicalIndexAt(event->pos());
    if (section != -1 && model()) {
        const QVariant data = model()->headerData(section, Qt::Horizontal, Qt::FontRole);
        QFont font = data.userType() == QMetaType::QFont ? data.value<QFont>() : QFont();
        font.setWeight(50);
        model()->setHeaderData(section, Qt::Horizontal, font, Qt::FontRole);
    }
    QHeaderView::mousePressEvent(event);
}
