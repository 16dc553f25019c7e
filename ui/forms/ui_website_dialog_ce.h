/*
 * Builds the fixed 590 x 465 site editor dialog as a grid. The title bar from title_bar spans both
 * columns of row 0, listWidget and tabWidget share row 1, and the button bar spans row 2. add_page
 * makes each of the seven pages, and the *_at helpers fill them. Each helper gives a widget its
 * name, absolute geometry, the shared form font and one of the website_dialog_ce_styles sheets.
 * setupUi then fixes the keyboard focus order across all pages and selects the first page;
 * listWidget gets no items here.
 */
#pragma once
// Form of the site editor: the title bar, the section list on the left, the
// seven section pages and the button bar. Every page widget sits at a fixed
// geometry.

#include "ui/forms/form_parts.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QWidget>

#include <cstddef>

QT_BEGIN_NAMESPACE

namespace website_dialog_ce_styles {

// Style strings are plain C strings that the helpers convert with QString::fromUtf8 at each use;
// label_at applies this one to every page label.
inline const char* const label = "color: rgb(103, 103, 103);";

// Hover changes only the border colour, and a disabled field gets its own background.
inline const char* const line_edit =
    "QLineEdit{border:1px solid #C5C5C5;background-color:#FFFFFF;color:rgb(90, 90, 90);}\n"
    "QLineEdit:hover{border:1px solid #2580F7;}\n"
    "QLineEdit:disabled{background-color:#F2F2F2;}";

// This sheet serves the directory and file buttons, btn_ssl_generate and btn_cancel; pressed keeps
// the hover border and darkens the fill.
inline const char* const button =
    "QPushButton{color:rgb(90, 90, 90);border:1px solid #C5C5C5;background-color:#FFFFFF;}\n"
    "QPushButton:hover{border:1px solid #2580F7;}\n"
    "QPushButton:pressed{border:1px solid #2580F7;background-color:rgb(231, 231, 231);}";

inline const char* const spin_box =
    "QSpinBox{border:1px solid #C5C5C5;color:rgb(90, 90, 90);background-color:#FFFFFF;}\n"
    "QSpinBox:hover{border:1px solid #2580F7;}";

// These are the same indicator images and size as the module page's filters.
inline const char* const check_box = "QCheckBox{color:rgb(103, 103, 103);}\n"
                                     "QCheckBox::indicator{width:18px;height:18px;}\n"
                                     "QCheckBox::indicator:unchecked{image:url(://checkbox_uncheck.png);}\n"
                                     "QCheckBox::indicator:checked{image:url(://checkbox_check.png);}";

// These are text-free image buttons, 20 x 20 in every use here, with a second image on hover and
// no pressed rule.
inline const char* const add_button =
    "QPushButton{border:0;margin:0;padding:0;background-image:url(:/btn_add_0.png);}\n"
    "QPushButton:hover{background-image:url(:/btn_add_1.png);}";

inline const char* const delete_button =
    "QPushButton{border:0;margin:0;padding:0;background-image:url(:/btn_delete_0.png);}\n"
    "QPushButton:hover{background-image:url(:/btn_delete_1.png);}";

} // namespace website_dialog_ce_styles

// Fields are grouped per page. tabWidget gets the pages in the order tab, tab_2, tab_3, tab_4,
// tab_7, tab_6, tab_5, so page index 4 is tab_7 and index 6 is tab_5.
class Ui_website_dialog_ce : public form_parts::title_bar {
public:
    QGridLayout* gridLayout;
    QListWidget* listWidget;
    QTabWidget* tabWidget;

    QWidget* tab;
    QLabel* label;
    QLineEdit* edit_website_name;
    QLabel* label_2;
    QLineEdit* edit_website_dir;
    QPushButton* btn_website_dir_select;
    QPushButton* btn_website_dir_open;
    QLabel* label_9;
    QPushButton* btn_domain_add;
    QPushButton* btn_domain_delete;
    QTableWidget* tableWidget_domain;

    QWidget* tab_2;
    QLabel* label_15;
    QPushButton* btn_ssl_generate;
    QPushButton* btn_ssl_add;
    QPushButton* btn_ssl_delete;
    QTableWidget* tableWidget_ssl;

    QWidget* tab_3;
    QLabel* label_5;
    QLineEdit* edit_scripts_init;
    QPushButton* btn_scripts_init_select;
    QPushButton* btn_scripts_init_open;
    QLabel* label_module;
    QLineEdit* edit_script_module;
    QPushButton* btn_scripts_module_select;
    QPushButton* btn_scripts_module_open;

    QWidget* tab_4;
    QCheckBox* checkBox_log_enable;
    QLabel* label_6;
    QLineEdit* edit_log_dir;
    QPushButton* btn_log_dir_select;
    QPushButton* btn_log_dir_open;
    QLabel* label_7;
    QLineEdit* edit_log_filename;
    QCheckBox* checkBox_log_sqlite;

    QWidget* tab_7;
    QLabel* label_3;
    QTextEdit* textEdit_default;
    QLabel* label_4;
    QLineEdit* edit_404;

    QWidget* tab_6;
    QLabel* label_8;
    QLineEdit* edit_session_dir;
    QPushButton* btn_session_dir_select;
    QPushButton* btn_session_dir_open;
    QLabel* label_10;
    QSpinBox* spinBox_session_timeout;

    QWidget* tab_5;
    QLabel* label_11;
    QSpinBox* spinBox_max_upload_size;
    QCheckBox* checkBox_debug;
    QCheckBox* checkBox_direct_url_mapping;
    QCheckBox* checkBox_watch_dog;

    QFrame* frame_2;
    QPushButton* btn_ok;
    QPushButton* btn_cancel;

    void setupUi(QDialog* website_dialog_ce)
    {
        namespace styles = website_dialog_ce_styles;

        if (website_dialog_ce->objectName().isEmpty())
            website_dialog_ce->setObjectName(QString::fromUtf8("website_dialog_ce"));
        website_dialog_ce->resize(590, 465);
        website_dialog_ce->setMinimumSize(QSize(590, 465));
        website_dialog_ce->setMaximumSize(QSize(590, 465));
        website_dialog_ce->setWindowIcon(form_parts::window_icon());
        website_dialog_ce->setStyleSheet(QString());

        gridLayout = new QGridLayout(website_dialog_ce);
        gridLayout->setObjectName(QString::fromUtf8("gridLayout"));
        gridLayout->setSpacing(0);
        gridLayout->setContentsMargins(5, 5, 5, 5);

        setup_title_bar(website_dialog_ce);
        // Column span 2 stretches the title bar over both the list and the page columns;
        // setup_title_bar has to run first so that frame_3 is set.
        gridLayout->addWidget(frame_3, 0, 0, 1, 2);

        listWidget = new QListWidget(website_dialog_ce);
        listWidget->setObjectName(QString::fromUtf8("listWidget"));
        // listWidget is pinned at 145 pixels wide, the same width as a menu_list row.
        listWidget->setMinimumSize(QSize(145, 0));
        listWidget->setMaximumSize(QSize(145, 16777215));
        // list_font is a local copy, so changing its size and weight leaves form_font's result as
        // it was.
        QFont list_font = form_parts::form_font();
        list_font.setPointSize(10);
        list_font.setBold(true);
        list_font.setWeight(75);
        listWidget->setFont(list_font);
        // outline:none removes the focus rectangle around the current item; hover and selected
        // both show white against the list's own fill.
        listWidget->setStyleSheet(QString::fromUtf8("QListWidget{border:0;background-color:#F0F2F5;outline:none;}\n"
                                                    "QListWidget::item:hover{background-color:#FFFFFF;}\n"
                                                    "QListWidget::item:selected{background-color:#FFFFFF;}"));
        gridLayout->addWidget(listWidget, 1, 0, 1, 1);

        tabWidget = new QTabWidget(website_dialog_ce);
        tabWidget->setObjectName(QString::fromUtf8("tabWidget"));

        // add_page creates each page without a parent, and addTab reparents it to tabWidget, which
        // then owns it.
        tab = add_page("tab", "基本配置");
        label = label_at(tab, "label", QRect(20, 20, 151, 16), "网站名称");
        edit_website_name = line_edit_at(tab, "edit_website_name", QRect(20, 40, 391, 27));
        label_2 = label_at(tab, "label_2", QRect(20, 80, 151, 16), "网站目录");
        // Path fields are 251 wide, so the two 61-pixel buttons at x 280 and 350 end at 411, the
        // same right edge as the 391-wide fields starting at 20.
        edit_website_dir = line_edit_at(tab, "edit_website_dir", QRect(20, 100, 251, 27));
        btn_website_dir_select =
            button_at(tab, "btn_website_dir_select", QRect(280, 100, 61, 25), "选择目录", styles::button);
        btn_website_dir_open =
            button_at(tab, "btn_website_dir_open", QRect(350, 100, 61, 25), "打开目录", styles::button);
        label_9 = label_at(tab, "label_9", QRect(20, 142, 61, 16), "域名列表");
        // The empty text leaves the add and delete buttons showing only their images.
        btn_domain_add = button_at(tab, "btn_domain_add", QRect(360, 140, 20, 20), "", styles::add_button);
        btn_domain_delete = button_at(tab, "btn_domain_delete", QRect(390, 140, 20, 20), "", styles::delete_button);
        // The table is created with no rows or columns here.
        tableWidget_domain = table_at(tab, "tableWidget_domain", QRect(20, 162, 391, 181));

        tab_2 = add_page("tab_2", "证书");
        label_15 = label_at(tab_2, "label_15", QRect(20, 20, 101, 16), "证书管理");
        // Certificates from the local authority for every https domain.
        btn_ssl_generate = button_at(tab_2, "btn_ssl_generate", QRect(280, 16, 70, 24), "生成证书", styles::button);
        btn_ssl_add = button_at(tab_2, "btn_ssl_add", QRect(360, 18, 20, 20), "", styles::add_button);
        btn_ssl_delete = button_at(tab_2, "btn_ssl_delete", QRect(390, 18, 20, 20), "", styles::delete_button);
        // This page has no path row, so the table starts at y 40 and takes 303 pixels of height,
        // ending at 343 like the domain table (162 + 181).
        tableWidget_ssl = table_at(tab_2, "tableWidget_ssl", QRect(20, 40, 391, 303));

        tab_3 = add_page("tab_3", "LUA");
        label_5 = label_at(tab_3, "label_5", QRect(20, 20, 151, 16), "初始化脚本文件");
        edit_scripts_init = line_edit_at(tab_3, "edit_scripts_init", QRect(20, 40, 251, 27));
        edit_scripts_init->setPlaceholderText(QString());
        btn_scripts_init_select =
            button_at(tab_3, "btn_scripts_init_select", QRect(280, 40, 61, 25), "选择文件", styles::button);
        btn_scripts_init_open =
            button_at(tab_3, "btn_scripts_init_open", QRect(350, 40, 61, 25), "打开文件", styles::button);
        label_module = label_at(tab_3, "label_module", QRect(20, 80, 151, 16), "模块目录");
        edit_script_module = line_edit_at(tab_3, "edit_script_module", QRect(20, 99, 251, 27));
        btn_scripts_module_select =
            button_at(tab_3, "btn_scripts_module_select", QRect(280, 100, 61, 25), "选择目录", styles::button);
        btn_scripts_module_open =
            button_at(tab_3, "btn_scripts_module_open", QRect(350, 100, 61, 25), "打开目录", styles::button);

        tab_4 = add_page("tab_4", "日志");
        checkBox_log_enable = check_box_at(tab_4, "checkBox_log_enable", QRect(20, 20, 71, 16), "开启");
        // The log switch gets a 9-point copy of the form font; the other check boxes keep
        // form_font as it comes.
        QFont log_enable_font = form_parts::form_font();
        log_enable_font.setPointSize(9);
        checkBox_log_enable->setFont(log_enable_font);
        label_6 = label_at(tab_4, "label_6", QRect(20, 50, 151, 16), "日志目录");
        edit_log_dir = line_edit_at(tab_4, "edit_log_dir", QRect(20, 70, 251, 27));
        btn_log_dir_select = button_at(tab_4, "btn_log_dir_select", QRect(280, 70, 61, 25), "选择目录", styles::button);
        btn_log_dir_open = button_at(tab_4, "btn_log_dir_open", QRect(350, 70, 61, 25), "打开目录", styles::button);
        label_7 = label_at(tab_4, "label_7", QRect(20, 110, 151, 16), "文件名");
        edit_log_filename = line_edit_at(tab_4, "edit_log_filename", QRect(20, 130, 391, 27));
        checkBox_log_sqlite = check_box_at(tab_4, "checkBox_log_sqlite", QRect(20, 170, 121, 21), "SQLITE日志");

        tab_7 = add_page("tab_7", "默认页面");
        label_3 = label_at(tab_7, "label_3", QRect(20, 20, 151, 16), "默认页面");
        // No helper builds a QTextEdit, so this one is set up inline, with the 9-point font and no
        // style sheet.
        textEdit_default = new QTextEdit(tab_7);
        textEdit_default->setObjectName(QString::fromUtf8("textEdit_default"));
        textEdit_default->setGeometry(QRect(20, 40, 391, 71));
        QFont default_font = form_parts::form_font();
        default_font.setPointSize(9);
        textEdit_default->setFont(default_font);
        label_4 = label_at(tab_7, "label_4", QRect(20, 120, 151, 16), "404页面");
        edit_404 = line_edit_at(tab_7, "edit_404", QRect(20, 140, 391, 27));

        tab_6 = add_page("tab_6", "SESSION");
        label_8 = label_at(tab_6, "label_8", QRect(20, 20, 151, 16), "SESSION保存目录");
        edit_session_dir = line_edit_at(tab_6, "edit_session_dir", QRect(20, 40, 251, 27));
        // The read-only session path cannot be typed into, but it still takes focus and stays in
        // the tab order.
        edit_session_dir->setReadOnly(true);
        btn_session_dir_select =
            button_at(tab_6, "btn_session_dir_select", QRect(280, 40, 61, 25), "选择目录", styles::button);
        btn_session_dir_open =
            button_at(tab_6, "btn_session_dir_open", QRect(350, 40, 61, 25), "打开目录", styles::button);
        label_10 = label_at(tab_6, "label_10", QRect(20, 80, 151, 16), "SESSION默认过期时间(秒)");
        // The range is 0 to 999999999 seconds.
        spinBox_session_timeout = spin_box_at(tab_6, "spinBox_session_timeout", QRect(20, 100, 391, 27), 999999999);

        tab_5 = add_page("tab_5", "其它");
        label_11 = label_at(tab_5, "label_11", QRect(20, 20, 391, 16),
                            "<html><head/><body><p>最大上传大小(MB)</p></body></html>");
        // The range here is 0 to 2, in the unit the label gives.
        spinBox_max_upload_size = spin_box_at(tab_5, "spinBox_max_upload_size", QRect(20, 40, 391, 27), 2);
        checkBox_debug = check_box_at(tab_5, "checkBox_debug", QRect(20, 80, 121, 16), "开启调试日志");
        checkBox_direct_url_mapping =
            check_box_at(tab_5, "checkBox_direct_url_mapping", QRect(20, 110, 121, 16), "允许访问LUA");
        checkBox_watch_dog = check_box_at(tab_5, "checkBox_watch_dog", QRect(20, 140, 121, 16), "进程守卫");

        gridLayout->addWidget(tabWidget, 1, 1, 1, 1);

        // The button bar becomes row 2 after the pages; setup_tab_order must follow it, since its
        // list holds btn_ok and btn_cancel.
        setup_button_bar(website_dialog_ce);
        setup_tab_order();

        // retranslateUi only sets texts on the title bar's close button and the two bar buttons;
        // the helpers set the page texts once, and those do not pass through translate.
        retranslateUi(website_dialog_ce);

        // Index 0 selects tab, the first page added.
        tabWidget->setCurrentIndex(0);

        QMetaObject::connectSlotsByName(website_dialog_ce);
    }

    void retranslateUi(QDialog* website_dialog_ce)
    {
        website_dialog_ce->setWindowTitle(QCoreApplication::translate("website_dialog_ce", "ui_start", nullptr));
        btn_close->setText(QString());
        btn_ok->setText(QCoreApplication::translate("website_dialog_ce", "确认", nullptr));
        btn_cancel->setText(QCoreApplication::translate("website_dialog_ce", "取消", nullptr));
    }

private:
    // The 45-pixel bar centres the 25-pixel buttons at y 10 (10 + 25 + 10); btn_cancel ends at 494
    // + 70 = 564.
    void setup_button_bar(QDialog* website_dialog_ce)
    {
        frame_2 = new QFrame(website_dialog_ce);
        frame_2->setObjectName(QString::fromUtf8("frame_2"));
        frame_2->setMinimumSize(QSize(0, 45));
        frame_2->setMaximumSize(QSize(16777215, 45));
        frame_2->setStyleSheet(QString::fromUtf8("QFrame#frame_2{border:0;margin:0;padding:0;background-color:#F7FAFC;"
                                                 "border-top:1px solid #D3D9E0;}"));
        frame_2->setFrameShape(QFrame::StyledPanel);
        frame_2->setFrameShadow(QFrame::Raised);

        // btn_ok gets its own filled sheet inline, while btn_cancel reuses the shared outlined
        // button sheet.
        btn_ok = button_at(frame_2, "btn_ok", QRect(410, 10, 70, 25), "",
                           "QPushButton{border:0;background-color:#3194F7;color:#FFFFFF;}\n"
                           "QPushButton:hover{background-color:#33A8FF;}\n"
                           "QPushButton:pressed{background-color:#2E8AE6;}");
        btn_cancel = button_at(frame_2, "btn_cancel", QRect(494, 10, 70, 25), "", website_dialog_ce_styles::button);

        gridLayout->addWidget(frame_2, 2, 0, 1, 2);
    }

    void setup_tab_order()
    {
        // Focus moves through the pages' widgets in page order, then to the list, the tab bar, the
        // close button and the two bar buttons.
        QWidget* const order[] = {
            edit_website_name,
            edit_website_dir,
            btn_website_dir_select,
            btn_website_dir_open,
            tableWidget_domain,
            btn_domain_add,
            btn_domain_delete,
            tableWidget_ssl,
            btn_ssl_generate,
            btn_ssl_add,
            btn_ssl_delete,
            edit_scripts_init,
            btn_scripts_init_select,
            btn_scripts_init_open,
            edit_script_module,
            btn_scripts_module_select,
            btn_scripts_module_open,
            checkBox_log_enable,
            edit_log_dir,
            btn_log_dir_select,
            btn_log_dir_open,
            edit_log_filename,
            checkBox_log_sqlite,
            textEdit_default,
            edit_404,
            edit_session_dir,
            btn_session_dir_select,
            btn_session_dir_open,
            spinBox_session_timeout,
            checkBox_debug,
            checkBox_direct_url_mapping,
            checkBox_watch_dog,
            listWidget,
            tabWidget,
            btn_close,
            btn_ok,
            btn_cancel,
        };
        // sizeof order / sizeof order[0] counts the 37 entries, and starting at 1 links each entry
        // to the next in 36 calls; for example, i = 1 joins edit_website_name to edit_website_dir.
        // A widget added to the list needs no other change.
        for (std::size_t i = 1; i < sizeof order / sizeof order[0]; ++i)
            QWidget::setTabOrder(order[i - 1], order[i]);
    }

    // Pages are handed straight to tabWidget, so tabWidget must exist before the first call.
    QWidget* add_page(const char* name, const char* title)
    {
        auto* page = new QWidget();
        page->setObjectName(QString::fromUtf8(name));
        tabWidget->addTab(page, QString::fromUtf8(title));
        return page;
    }

    QLabel* label_at(QWidget* page, const char* name, const QRect& geometry, const char* text)
    {
        auto* widget = new QLabel(page);
        widget->setObjectName(QString::fromUtf8(name));
        widget->setGeometry(geometry);
        widget->setFont(form_parts::form_font());
        widget->setStyleSheet(QString::fromUtf8(website_dialog_ce_styles::label));
        widget->setText(QString::fromUtf8(text));
        return widget;
    }

    QLineEdit* line_edit_at(QWidget* page, const char* name, const QRect& geometry)
    {
        auto* widget = new QLineEdit(page);
        widget->setObjectName(QString::fromUtf8(name));
        widget->setGeometry(geometry);
        widget->setFont(form_parts::form_font());
        widget->setStyleSheet(QString::fromUtf8(website_dialog_ce_styles::line_edit));
        return widget;
    }

    // text may be empty, as for the image buttons; style is the whole sheet applied to the button.
    QPushButton* button_at(QWidget* page, const char* name, const QRect& geometry, const char* text, const char* style)
    {
        auto* widget = new QPushButton(page);
        widget->setObjectName(QString::fromUtf8(name));
        widget->setGeometry(geometry);
        widget->setFont(form_parts::form_font());
        widget->setStyleSheet(QString::fromUtf8(style));
        widget->setText(QString::fromUtf8(text));
        return widget;
    }

    QCheckBox* check_box_at(QWidget* page, const char* name, const QRect& geometry, const char* text)
    {
        auto* widget = new QCheckBox(page);
        widget->setObjectName(QString::fromUtf8(name));
        widget->setGeometry(geometry);
        widget->setFont(form_parts::form_font());
        widget->setStyleSheet(QString::fromUtf8(website_dialog_ce_styles::check_box));
        widget->setText(QString::fromUtf8(text));
        // Every box made here starts checked, whatever its page.
        widget->setChecked(true);
        return widget;
    }

    // The value comes from the site's form (app/site_form_defaults.h).
    QSpinBox* spin_box_at(QWidget* page, const char* name, const QRect& geometry, int maximum)
    {
        auto* widget = new QSpinBox(page);
        widget->setObjectName(QString::fromUtf8(name));
        widget->setGeometry(geometry);
        widget->setFont(form_parts::form_font());
        widget->setStyleSheet(QString::fromUtf8(website_dialog_ce_styles::spin_box));
        // NoButtons hides the up and down arrows; the value can still change through the keyboard
        // or the mouse wheel.
        widget->setButtonSymbols(QAbstractSpinBox::NoButtons);
        // The minimum is always 0; only the maximum varies by caller.
        widget->setRange(0, maximum);
        return widget;
    }

    QTableWidget* table_at(QWidget* page, const char* name, const QRect& geometry)
    {
        // Only the name, geometry and font are set, so the table keeps Qt's default look with zero
        // rows and columns.
        auto* widget = new QTableWidget(page);
        widget->setObjectName(QString::fromUtf8(name));
        widget->setGeometry(geometry);
        widget->setFont(form_parts::form_font());
        return widget;
    }
};

namespace Ui {
class website_dialog_ce : public Ui_website_dialog_ce {};
} // namespace Ui

QT_END_NAMESPACE
