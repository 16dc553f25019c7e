/*
 * For each compositing assumption in turn, shows the main window and a warning box over it and
 * saves a shot of each, naming the shots by frame. Afterwards the compositing decision goes back
 * to the window system.
 */
#include "tools/snapshot/frame_shots.h"

#include "tarn/qt/compositor.h"
#include "tools/snapshot/save_shot.h"
#include "ui/dialog_messagebox.h"
#include "ui/ui_main.h"

#include <QApplication>
#include <QTimer>

namespace {

bool shoot_frame(const QDir& out, const QString& frame)
{
    ui_main window;
    window.move(40, 40);
    window.show();
    // Lets the window lay out and paint before it is grabbed.
    QApplication::processEvents();
    bool saved = save_shot(window.grab(), out, QStringLiteral("frame_%1_main").arg(frame));

    // Taken from the box's own modal loop, over the main window.
    dialog_messagebox box(&window);
    // Runs once run() has entered the box's modal loop, so the active modal widget is the box;
    // closing it ends run().
    QTimer::singleShot(0, &box, [&] {
        QWidget* shown = QApplication::activeModalWidget();
        saved &= shown && save_shot(shown->grab(), out, QStringLiteral("frame_%1_messagebox").arg(frame));
        box.close();
    });
    box.run(dialog_messagebox::warn, QStringLiteral("提示"), QStringLiteral("是否要关闭Velquin管理器？"),
            QStringLiteral("关闭管理器不影响正在运行的站点"), QStringLiteral("确认"), QStringLiteral("取消"));
    return saved;
}

} // namespace

bool shoot_frames(const QDir& out)
{
    bool saved = true;
    for (const bool composed : {true, false}) {
        tarn::qt::assume_compositing(composed);
        saved &= shoot_frame(out, composed ? QStringLiteral("shadow") : QStringLiteral("plain"));
    }
    tarn::qt::ask_window_system();
    return saved;
}
