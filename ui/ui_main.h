#pragma once
// The main window: a frameless, fixed-size window with the navigation on the
// left, the title strip on top and the five pages below it. Dialogs find it
// in the named-object registry under "ui_main" and centre on it. GUI thread
// only.
//
// The dashboard shows its numbers from the moment the window is first
// shown, so the site registry may still be loading while the window is
// built.
//
// Only the dashboard, the page shown first, is built with the window: the
// other pages are built when their entry is first chosen or, once the window
// has been painted, from the event loop one per turn, so that none holds
// back the window's first appearance.

#include "tarn/qt/widget.h"

#include <QList>
#include <QPaintEvent>
#include <QWidget>

namespace Ui {
class ui_main;
}

class about;
class console;
class menu_button;
class module;
class setting;
class website;

class ui_main : public tarn::qt::Widget<QWidget> {
    Q_OBJECT

public:
    ui_main();
    ~ui_main() override;

    // The navigation entries in menu order; entry i shows page i.
    QList<menu_button*> menu_items;

    // The pages, owned by the tab widget; null while not built yet.
    website* website_page;
    console* console_page;
    module* module_page;
    setting* setting_page;
    about* about_page;

    // The first show fills the dashboard in first.
    void setVisible(bool visible) override;

protected:
    // The first paint starts building the pages not built yet.
    void paintEvent(QPaintEvent* event) override;

private slots:
    void _on_menu_clicked();
    void on_btn_min_clicked();
    void on_btn_close_clicked();

private:
    void build_navigation();
    void create_pages();
    // Builds page `index` in its place among the tabs, unless it is there;
    // true when it built it now.
    bool ensure_page(int index);
    // Builds the first page not built yet and leaves the next one to a later
    // turn of the event loop.
    void build_next_page();

    Ui::ui_main* ui;
    bool dashboard_filled = false;
    bool pages_scheduled = false;
};
