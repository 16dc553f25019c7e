// Plays a user of the real, unmodified program: preloaded into it
// (LD_PRELOAD), it waits for windows by their object names and clicks
// through the steps named by VELQUIN_DRIVE, printing what it saw on standard
// output. It knows the program only by what a user sees, so it builds with
// Qt alone.
//   smoke           the main window comes up; its close button brings the
//                   question box, whose first button ends the program
//   install_engine  settings page, install the engine, read the box that
//                   ends it, then leave as in smoke
// Any step not reached within a minute ends the process with status 3.

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QTextStream>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A step is tried every 20 ms until it answers true.
using step = std::function<bool()>;

void say(const QString& line)
{
    QTextStream(stdout) << "driver: " << line << Qt::endl;
}

bool exposed(QWidget* widget)
{
    return widget && widget->isVisible() && widget->windowHandle() && widget->windowHandle()->isExposed();
}

QWidget* main_window()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("ui_main") && exposed(widget))
            return widget;
    }
    return nullptr;
}

QWidget* modal_box()
{
    QWidget* box = QApplication::activeModalWidget();
    return exposed(box) ? box : nullptr;
}

QString text_of(QWidget* parent, const char* name)
{
    auto* label = parent->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QString();
}

bool click(QWidget* parent, const std::function<bool(QAbstractButton*)>& which)
{
    if (!parent)
        return false;
    for (QAbstractButton* button : parent->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && which(button)) {
            // Later, from the event loop: a click that opens a box blocks
            // in the box's own loop, which must not run inside a step.
            QTimer::singleShot(0, button, &QAbstractButton::click);
            return true;
        }
    }
    return false;
}

bool click_named(QWidget* parent, const char* name)
{
    return click(parent, [name](QAbstractButton* b) { return b->objectName() == QLatin1String(name); });
}

step main_window_up()
{
    return [] {
        QWidget* window = main_window();
        if (!window)
            return false;
        say(QStringLiteral("main window up on %1, %2x%3")
                .arg(QGuiApplication::platformName())
                .arg(window->width())
                .arg(window->height()));
        return true;
    };
}

// The box's content line is reported, then its button `button` pressed.
step box_answered(const char* button)
{
    return [button] {
        QWidget* box = modal_box();
        if (!box)
            return false;
        QWidget* window = main_window();
        const bool owned = window && box->windowHandle()->transientParent() == window->windowHandle();
        say(QStringLiteral("box up: %1 (%2)")
                .arg(text_of(box, "label_content"), owned ? "over the main window" : "alone"));
        return click_named(box, button);
    };
}

std::vector<step> leave()
{
    return {[] { return click_named(main_window(), "btn_close"); }, box_answered("btn_1")};
}

std::vector<step> scenario(const QByteArray& name)
{
    std::vector<step> steps{main_window_up()};
    if (name == "install_engine") {
        steps.push_back([] {
            return click(main_window(), [](QAbstractButton* b) { return b->text() == QStringLiteral("设置中心"); });
        });
        steps.push_back([] { return click_named(main_window(), "btn_velquin_install"); });
        steps.push_back(box_answered("btn_2"));
    } else if (name != "smoke") {
        say(QStringLiteral("unknown VELQUIN_DRIVE %1").arg(QString::fromUtf8(name)));
        std::exit(2);
    }
    for (const step& s : leave())
        steps.push_back(s);
    return steps;
}

void drive()
{
    auto steps = std::make_shared<std::vector<step>>(scenario(qgetenv("VELQUIN_DRIVE")));
    auto next = std::make_shared<std::size_t>(0);
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, [steps, next, poll] {
        if (*next < steps->size() && (*steps)[*next]())
            ++*next;
        if (*next == steps->size())
            poll->stop();
    });
    poll->start(20);
    QTimer::singleShot(60000, QCoreApplication::instance(), [steps, next] {
        if (*next == steps->size())
            return;
        say(QStringLiteral("step %1 of %2 not reached").arg(*next + 1).arg(steps->size()));
        std::fflush(stdout);
        std::_Exit(3);
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(drive)
