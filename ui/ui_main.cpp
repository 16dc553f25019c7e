#include "ui/ui_main.h"

#include "ui/about.h"
#include "ui/console.h"
#include "ui/dialog_messagebox.h"
#include "ui/forms/form_parts.h"
#include "ui/forms/ui_ui_main.h"
#include "ui/menu_button.h"
#include "ui/module.h"
#include "ui/setting.h"
#include "ui/website.h"

#include <QCoreApplication>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariant>

#include <cstdint>

namespace {

struct menu_entry {
    const char* text;
    const char* normal_icon;
    const char* selected_icon;
};

// In page order: the tab index of a page is its entry's position.
const menu_entry menu_entries[] = {
    {"控制台", "://icon_data_gray.png", "://icon_data_blue.png"},
    {"网站列表", "://icon_website_gray.png", "://icon_website_blue.png"},
    {"扩展模块", "://icon_module_gray.png", "://icon_module_blue.png"},
    {"设置中心", "://icon_setting_gray.png", "://icon_setting_blue.png"},
    {"关于", "://icon_about_gray.png", "://icon_about_blue.png"},
};

const int dashboard_index = 0;
const int site_list_index = 1;
const int modules_index = 2;
const int settings_index = 3;
const int about_index = 4;
const int page_count = 5;

} // namespace

ui_main::ui_main()
    : tarn::qt::Widget<QWidget>(nullptr), website_page(nullptr), console_page(nullptr), module_page(nullptr),
      setting_page(nullptr), about_page(nullptr), ui(new Ui::ui_main)
{
    ui->setupUi(this);

    make_frameless(80);
    setWindowTitle(QStringLiteral("Velquin网站管理器 V1.0.2"));
    cast_shadow();

    // Only the navigation switches pages.
    ui->tabWidget->tabBar()->hide();
    ui->tabWidget->setStyleSheet(QStringLiteral("QTabWidget{border:0;border-radius:0;}"
                                                "QTabWidget::pane{border:0;border-radius:0;background-color:#FFFFFF;"
                                                "border-bottom-right-radius:5px;}"));

    build_navigation();
    create_pages();
}

ui_main::~ui_main()
{
    delete ui;
}

void ui_main::build_navigation()
{
    auto* layout = new QVBoxLayout();
    layout->setSpacing(0);
    layout->setContentsMargins(0, 20, 0, 0);
    for (const menu_entry& entry : menu_entries) {
        auto* item = new menu_button(QString::fromUtf8(entry.selected_icon), QString::fromUtf8(entry.normal_icon));
        item->setText(QString::fromUtf8(entry.text));
        item->setProperty("index", QVariant::fromValue(static_cast<std::uint32_t>(menu_items.size())));
        item->set_selected(menu_items.isEmpty());
        connect(item, &QPushButton::clicked, this, &ui_main::_on_menu_clicked);
        layout->addWidget(item);
        menu_items.append(item);
    }
    layout->addStretch();
    ui->frame_menu->setLayout(layout);

    ui->frame_menu->move(0, 60);
}

void ui_main::create_pages()
{
    // Every page but the dashboard has a blank stand-in until it is built.
    console_page = new console();
    ui->tabWidget->addTab(console_page, QString());
    // The dashboard's "启动失败" card: the site list, showing those sites.
    connect(console_page, &console::failed_sites_chosen, this, [this] {
        menu_items[site_list_index]->click();
        website_page->show_failed_only();
    });
    for (int index = dashboard_index + 1; index < page_count; ++index)
        ui->tabWidget->addTab(new QWidget(), QString());
}

bool ui_main::ensure_page(int index)
{
    QWidget* page = nullptr;
    if (index == site_list_index && !website_page)
        page = website_page = new website();
    else if (index == modules_index && !module_page)
        page = module_page = new module();
    else if (index == settings_index && !setting_page)
        page = setting_page = new setting();
    else if (index == about_index && !about_page)
        page = about_page = new about();
    if (!page)
        return false;
    // The stand-in is never the current page: an entry builds its page
    // before showing it.
    QWidget* stand_in = ui->tabWidget->widget(index);
    ui->tabWidget->removeTab(index);
    ui->tabWidget->insertTab(index, page, QString());
    delete stand_in;
    return true;
}

void ui_main::build_next_page()
{
    for (int index = dashboard_index + 1; index < page_count; ++index) {
        if (ensure_page(index)) {
            QTimer::singleShot(0, this, &ui_main::build_next_page);
            return;
        }
    }
}

void ui_main::setVisible(bool visible)
{
    if (visible && !dashboard_filled) {
        dashboard_filled = true;
        // Polished first, as showing would do, so that the dashboard's first
        // layout measures its texts in the style sheets' fonts, not in the
        // fonts they replace.
        ensurePolished();
        console_page->refresh();
    }
    tarn::qt::Widget<QWidget>::setVisible(visible);
}

void ui_main::paintEvent(QPaintEvent* event)
{
    tarn::qt::Widget<QWidget>::paintEvent(event);
    if (!pages_scheduled) {
        pages_scheduled = true;
        // Neither the icon nor the other pages show in the first paint;
        // reading the icon and the theme's folders would hold it up.
        use_desktop_icon(form_parts::window_icon());
        QTimer::singleShot(0, this, &ui_main::build_next_page);
    }
}

void ui_main::_on_menu_clicked()
{
    auto* chosen = qobject_cast<QPushButton*>(sender());
    for (menu_button* item : menu_items)
        item->set_selected(item == chosen);

    const int index = chosen->property("index").toInt();
    ensure_page(index);
    if (index == dashboard_index)
        console_page->refresh();
    if (index == settings_index)
        setting_page->refresh();
    ui->tabWidget->setCurrentIndex(index);
}

void ui_main::on_btn_min_clicked()
{
    showMinimized();
}

void ui_main::on_btn_close_clicked()
{
    dialog_messagebox box(this);
    const auto answer =
        box.run(dialog_messagebox::warn, QStringLiteral("提示"), QStringLiteral("是否要关闭Velquin管理器？"),
                QStringLiteral("关闭管理器不影响正在运行的站点"), QStringLiteral("确认"), QStringLiteral("取消"));
    if (answer == dialog_messagebox::first_button)
        QCoreApplication::quit();
}
