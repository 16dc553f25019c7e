#pragma once
// Ordered lists of mouse and hover handlers of a window. A dispatch runs the
// handlers of one list in the order they were added and stops at the first
// that consumes the event (returns true).

#include <functional>
#include <vector>

class QEvent;
class QMouseEvent;

namespace tarn {
namespace qt {

class IElement {
public:
    using mouse_handler = std::function<bool(QMouseEvent*, IElement*)>;
    using hover_handler = std::function<bool(QEvent*, IElement*)>;

    IElement() = default;
    IElement(const IElement&) = delete;
    IElement& operator=(const IElement&) = delete;
    virtual ~IElement() = default;

    void add_press_handler(const mouse_handler& handler);
    void add_release_handler(const mouse_handler& handler);
    void add_move_handler(const mouse_handler& handler);
    void add_enter_handler(const hover_handler& handler);
    void add_leave_handler(const hover_handler& handler);

    // True when some handler consumed the event.
    bool dispatch_press(QMouseEvent* event);
    bool dispatch_release(QMouseEvent* event);
    bool dispatch_move(QMouseEvent* event);
    bool dispatch_enter(QEvent* event);
    bool dispatch_leave(QEvent* event);

private:
    template <typename Handler, typename Event>
    bool dispatch(const std::vector<Handler>& handlers, Event* event);

    std::vector<mouse_handler> press_handlers_;
    std::vector<mouse_handler> release_handlers_;
    std::vector<mouse_handler> move_handlers_;
    std::vector<hover_handler> enter_handlers_;
    std::vector<hover_handler> leave_handlers_;
};

} // namespace qt
} // namespace tarn
