/*
 * Keeps one handler list per event kind, in the order handlers were added, and dispatches by
 * calling a list's handlers in turn. The five dispatch methods share one template over handler and
 * event type. Each handler gets the element itself as its second argument.
 */
#include "tarn/qt/ielement.h"

namespace tarn {
namespace qt {

void IElement::add_press_handler(const mouse_handler& handler)
{
    press_handlers_.push_back(handler);
}

void IElement::add_release_handler(const mouse_handler& handler)
{
    release_handlers_.push_back(handler);
}

void IElement::add_move_handler(const mouse_handler& handler)
{
    move_handlers_.push_back(handler);
}

void IElement::add_enter_handler(const hover_handler& handler)
{
    enter_handlers_.push_back(handler);
}

void IElement::add_leave_handler(const hover_handler& handler)
{
    leave_handlers_.push_back(handler);
}

template <typename Handler, typename Event>
bool IElement::dispatch(const std::vector<Handler>& handlers, Event* event)
{
    // An empty list consumes nothing and answers false.
    for (const Handler& handler : handlers) {
        // Once a handler returns true, the handlers after it are not called.
        if (handler(event, this))
            return true;
    }
    return false;
}

bool IElement::dispatch_press(QMouseEvent* event)
{
    return dispatch(press_handlers_, event);
}

bool IElement::dispatch_release(QMouseEvent* event)
{
    return dispatch(release_handlers_, event);
}

bool IElement::dispatch_move(QMouseEvent* event)
{
    return dispatch(move_handlers_, event);
}

bool IElement::dispatch_enter(QEvent* event)
{
    return dispatch(enter_handlers_, event);
}

bool IElement::dispatch_leave(QEvent* event)
{
    return dispatch(leave_handlers_, event);
}

} // namespace qt
} // namespace tarn
