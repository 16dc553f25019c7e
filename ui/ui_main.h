#pragma once
// The main window: a frameless, fixed-size window with the navigation on the
// left, the title strip on top and the five pages below it. Dialogs find it
// in the named-object registry under "ui_main" and centre on it.

#include "tarn/qt/widget.h"

#include <QList>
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

    // The pages, owned by the tab widget. Other parts of the program reach
    // the site list through website_page.
    website* website_page;
    console* console_page;
    module* module_page;
    setting* setting_page;
    about* about_page;

private slots:
    void _on_menu_clicked();
    void on_btn_min_clicked();
    void on_btn_close_clicked();

private:
    void build_navigation();
    void create_pages();

    Ui::ui_main* ui;
};
