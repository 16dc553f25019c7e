#pragma once
// Base of the frameless top-level windows: a left press in the band along the
// top edge (drag_height pixels) hands the window to the window system to
// move (system_move). Where that is refused, the press grabs the window,
// mouse moves carry it and the left release lets go. Instantiated over
// QWidget and QDialog; the concrete windows declare their own meta-objects.

#include "tarn/qt/compositor.h"
#include "tarn/qt/ielement.h"
#include "tarn/qt/plain_frame.h"
#include "tarn/qt/window_move.h"

#include <QColor>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace tarn {
namespace qt {

template <typename T>
class Widget : public T, public IElement {
public:
    // The parent is deliberately not passed on: every such window is a
    // top-level window of its own.
    explicit Widget(QWidget* parent = nullptr);

    // The frameless window recipe, applied by the concrete window once its
    // form is built. Steps 1 to 3 (frameless flag, band, translucency where
    // something composes it):
    void make_frameless(std::int32_t band_height);
    // The window's icon: the one of the desktop's theme named after the
    // application's desktop file, `own` where the theme has none. Looking
    // the theme up reads its folders; a window may set it once shown.
    void use_desktop_icon(const QIcon& own);
    // Step 4: the drop shadow drawn in the form's transparent margin; with
    // no compositor, the plain frame instead (tarn/qt/plain_frame.h).
    void cast_shadow();

    QPoint drag_offset;
    bool dragging;
    std::int32_t drag_height;
    // Asked on a press in the band; true when the window system took the
    // move. Replaceable, so tests can see the request.
    std::function<bool(QWindow*)> system_move;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

template <typename T>
Widget<T>::Widget(QWidget* parent)
    : T(nullptr), drag_offset(0, 0), dragging(false), drag_height(0), system_move(ask_system_move)
{
    Q_UNUSED(parent);
    this->setWindowFlags(Qt::FramelessWindowHint);

    // The built-in handlers never consume the event, so the base class
    // handler and any handler added later still run.
    Widget* self = this;
    add_move_handler([self](QMouseEvent* event, IElement*) {
        if (self->dragging)
            self->move(event->globalPos() - self->drag_offset);
        return false;
    });
    add_release_handler([self](QMouseEvent* event, IElement*) {
        if (event->button() == Qt::LeftButton)
            self->dragging = false;
        return false;
    });
    add_press_handler([self](QMouseEvent* event, IElement*) {
        if (event->button() == Qt::LeftButton && event->pos().y() < self->drag_height) {
            if (self->system_move && self->system_move(self->windowHandle()))
                return false;
            self->drag_offset = event->pos();
            self->dragging = true;
        }
        return false;
    });
}

template <typename T>
void Widget<T>::make_frameless(std::int32_t band_height)
{
    this->setWindowFlags(Qt::FramelessWindowHint);
    drag_height = band_height;
    if (compositing())
        this->setAttribute(Qt::WA_TranslucentBackground);
}

template <typename T>
void Widget<T>::use_desktop_icon(const QIcon& own)
{
    const QString theme_name = QGuiApplication::desktopFileName();
    this->setWindowIcon(theme_name.isEmpty() ? own : QIcon::fromTheme(theme_name, own));
}

template <typename T>
void Widget<T>::cast_shadow()
{
    if (!compositing()) {
        use_plain_frame(this);
        return;
    }
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(0, 0, 0, 80));
    this->setGraphicsEffect(shadow);
}

template <typename T>
void Widget<T>::mousePressEvent(QMouseEvent* event)
{
    if (!dispatch_press(event))
        T::mousePressEvent(event);
}

template <typename T>
void Widget<T>::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dispatch_release(event))
        T::mouseReleaseEvent(event);
}

template <typename T>
void Widget<T>::mouseMoveEvent(QMouseEvent* event)
{
    if (!dispatch_move(event))
        T::mouseMoveEvent(event);
}

template <typename T>
void Widget<T>::enterEvent(QEvent* event)
{
    if (!dispatch_enter(event))
        T::enterEvent(event);
}

template <typename T>
void Widget<T>::leaveEvent(QEvent* event)
{
    if (!dispatch_leave(event))
        T::leaveEvent(event);
}

} // namespace qt
} // namespace tarn
