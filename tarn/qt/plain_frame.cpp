#include "tarn/qt/plain_frame.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QWidget>

namespace tarn {
namespace qt {
namespace {

// Drawn above the form's own frames, which reach the window's edge once the
// margin is gone; it lets the pointer through to them.
class edge_line : public QWidget {
public:
    explicit edge_line(QWidget* window) : QWidget(window)
    {
        setObjectName(QStringLiteral("edge_line"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(window->rect());
        window->installEventFilter(this);
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Children the window adds later would otherwise cover the line.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::ChildAdded) {
            setGeometry(parentWidget()->rect());
            raise();
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

QSize shrunk(const QSize& size, const QSize& by)
{
    return (size - by).expandedTo(QSize(0, 0));
}

} // namespace

void use_plain_frame(QWidget* window)
{
    if (QLayout* layout = window->layout()) {
        const QMargins margin = layout->contentsMargins();
        const QSize by(margin.left() + margin.right(), margin.top() + margin.bottom());
        layout->setContentsMargins(0, 0, 0, 0);
        window->setMinimumSize(shrunk(window->minimumSize(), by));
        const QSize most = window->maximumSize();
        window->setMaximumSize(most.width() == QWIDGETSIZE_MAX ? most.width() : most.width() - by.width(),
                               most.height() == QWIDGETSIZE_MAX ? most.height() : most.height() - by.height());
        window->resize(shrunk(window->size(), by));
    }
    new edge_line(window);
}

} // namespace qt
} // namespace tarn
