/*
 * Builds the log viewer's widgets onto a dialog. setupUi stacks three parts: the inherited title
 * bar with the search field slotted in before its close button, a blue tool bar of fixed height,
 * and the log table. The tool bar holds the filter buttons, then an expanding spacer, the two
 * date-time edits, the query button and the auto-refresh check box. Order matters: setup_search
 * reuses the title bar's frame_3, horizontalLayout and btn_close. The private helpers all add into
 * frame and horizontalLayout_3, which are created just before them.
 */
#pragma once
// Form of the log viewer: the title bar with the search field, the tool bar
// with the type filter buttons, the time span and the auto-refresh switch,
// and the log table.

#include "ui/forms/form_parts.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <cstddef>

QT_BEGIN_NAMESPACE

namespace website_dialog_log_styles {

// The tool bar's blue, darkening towards the bottom: the selected filter
// button, and any filter button under the mouse.
#define WEBSITE_DIALOG_LOG_GRADIENT                                                                                    \
    "qlineargradient(spread:pad, x1:0.477273, y1:0, x2:0.489, y2:1, stop:0 rgba(37, 128, 247, 255), "                  \
    "stop:1 rgba(32, 114, 219, 255))"

// Same padding and font as unselected_filter, so moving a button between the two changes only its
// text colour and background, never its size.
inline const char* const selected_filter =
    "QPushButton{border:0;margin:0;padding:0;padding-left:20px;padding-right:20px;color:#FFFFFF;"
    "font:11pt \"微软雅黑\";background-color:" WEBSITE_DIALOG_LOG_GRADIENT ";}";

// The hover rule uses the selected gradient and white text, so an unselected button under the
// mouse looks like the selected one.
inline const char* const unselected_filter =
    "QPushButton{border:0;margin:0;padding:0;padding-left:20px;padding-right:20px;color:#dedcdc;"
    "font:11pt \"微软雅黑\";background-color:#2580F7;}\n"
    "QPushButton:hover{color:#FFFFFF;background-color:" WEBSITE_DIALOG_LOG_GRADIENT ";}";

#undef WEBSITE_DIALOG_LOG_GRADIENT

inline const char* const date_time_edit =
    "QDateTimeEdit{border:1px solid #C5C5C5;background-color:#FFFFFF;color:rgb(90, 90, 90);"
    "font:9pt \"微软雅黑\";}\n"
    "QDateTimeEdit:disabled{background-color:#F2F2F2;}";

inline const char* const search_edit =
    "QLineEdit{border:0;background-color:#FFFFFF;color:rgb(90, 90, 90);padding-left:4px;}";

inline const char* const select_button =
    "QPushButton{color:rgb(90, 90, 90);border:1px solid #C5C5C5;background-color:#FFFFFF;}\n"
    "QPushButton:hover{border:1px solid #2580F7;}\n"
    "QPushButton:pressed{border:1px solid #2580F7;background-color:rgb(231, 231, 231);}\n"
    "QPushButton:disabled{background-color:#F2F2F2;}";

// White text suits the blue tool bar the box sits on, and the indicator images come from the Qt
// resource system.
inline const char* const check_box = "QCheckBox{color:#FFFFFF;}\n"
                                     "QCheckBox::indicator{width:18px;height:18px;}\n"
                                     "QCheckBox::indicator:unchecked{image:url(://checkbox_uncheck.png);}\n"
                                     "QCheckBox::indicator:checked{image:url(://checkbox_check.png);}";

} // namespace website_dialog_log_styles

// frame_3, horizontalLayout, label_title, btn_close and setup_title_bar come from
// form_parts::title_bar, and the fields below are what this form adds.
class Ui_website_dialog_log : public form_parts::title_bar {
public:
    // Unset until setupUi runs; each widget is owned by its Qt parent, not by this object.
    QVBoxLayout* verticalLayout;
    QFrame* frame;
    QHBoxLayout* horizontalLayout_3;
    QPushButton* btn_all;
    QPushButton* btn_error;
    QPushButton* btn_warn;
    QPushButton* btn_normal;
    QPushButton* btn_success;
    QPushButton* btn_lua;
    QSpacerItem* horizontalSpacer_2;
    QLineEdit* lineEdit_search;
    QDateTimeEdit* dateTimeEdit_start;
    QDateTimeEdit* dateTimeEdit_end;
    QPushButton* btn_select;
    QCheckBox* checkBox_autoupdate;
    QTableWidget* tableWidget;

    // Must run once before retranslateUi or any field is used. connectSlotsByName matches the
    // object names set here, so renaming a widget breaks any on_<name>_<signal> slot on the
    // dialog.
    void setupUi(QDialog* website_dialog_log)
    {
        if (website_dialog_log->objectName().isEmpty())
            website_dialog_log->setObjectName(QString::fromUtf8("website_dialog_log"));
        website_dialog_log->resize(1013, 631);
        website_dialog_log->setMinimumSize(QSize(590, 465));
        website_dialog_log->setWindowIcon(form_parts::window_icon());

        // With zero spacing the title bar, tool bar and table touch, and the 5px margin is the
        // only border around them.
        verticalLayout = new QVBoxLayout(website_dialog_log);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(5, 5, 5, 5);

        // setup_title_bar must come first because setup_search inserts into its layout. The
        // additions that follow give the column the order title bar, tool bar, table.
        setup_title_bar(website_dialog_log);
        setup_search();
        verticalLayout->addWidget(frame_3);
        setup_tool_bar(website_dialog_log);

        tableWidget = new QTableWidget(website_dialog_log);
        tableWidget->setObjectName(QString::fromUtf8("tableWidget"));
        verticalLayout->addWidget(tableWidget);

        // The chain has 12 entries, so i runs from 1 to 11 and links each to the next, from
        // btn_all→btn_error to btn_close→tableWidget.
        QWidget* const order[] = {btn_all,   btn_error,       btn_warn,           btn_normal,       btn_success,
                                  btn_lua,   lineEdit_search, dateTimeEdit_start, dateTimeEdit_end, checkBox_autoupdate,
                                  btn_close, tableWidget};
        for (std::size_t i = 1; i < sizeof order / sizeof order[0]; ++i)
            QWidget::setTabOrder(order[i - 1], order[i]);

        // Also sets the date edits' display format, so they show yyyy-MM-dd HH:mm:ss only after
        // this call.
        retranslateUi(website_dialog_log);

        // Comes last because it connects slots only for children that already exist.
        QMetaObject::connectSlotsByName(website_dialog_log);
    }

    void retranslateUi(QDialog* website_dialog_log)
    {
        website_dialog_log->setWindowTitle(QCoreApplication::translate("website_dialog_log", "日志", nullptr));
        label_title->setText(QCoreApplication::translate("website_dialog_log", "日志", nullptr));
        btn_close->setText(QString());
        btn_all->setText(QCoreApplication::translate("website_dialog_log", "全部", nullptr));
        btn_error->setText(QCoreApplication::translate("website_dialog_log", "错误", nullptr));
        btn_warn->setText(QCoreApplication::translate("website_dialog_log", "警告", nullptr));
        btn_normal->setText(QCoreApplication::translate("website_dialog_log", "普通", nullptr));
        btn_success->setText(QCoreApplication::translate("website_dialog_log", "成功", nullptr));
        btn_lua->setText(QCoreApplication::translate("website_dialog_log", "LUA", nullptr));
        dateTimeEdit_start->setDisplayFormat(QString::fromUtf8("yyyy-MM-dd HH:mm:ss"));
        dateTimeEdit_end->setDisplayFormat(QString::fromUtf8("yyyy-MM-dd HH:mm:ss"));
        lineEdit_search->setPlaceholderText(
            QCoreApplication::translate("website_dialog_log", "搜索内容或客户端地址", nullptr));
        btn_select->setText(QCoreApplication::translate("website_dialog_log", "查询", nullptr));
        checkBox_autoupdate->setText(QCoreApplication::translate("website_dialog_log", "自动刷新", nullptr));
    }

private:
    void setup_tool_bar(QDialog* website_dialog_log)
    {
        namespace styles = website_dialog_log_styles;

        frame = new QFrame(website_dialog_log);
        frame->setObjectName(QString::fromUtf8("frame"));
        // The height is pinned to 35 and the width is left free (16777215 is Qt's largest widget
        // size). The filter buttons are also 35 high, so they fill the bar.
        frame->setMinimumSize(QSize(0, 35));
        frame->setMaximumSize(QSize(16777215, 35));
        frame->setStyleSheet(
            QString::fromUtf8("QFrame#frame{border:0;margin:0;padding:0;background-color: rgb(37, 128, 247);}"));
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setFrameShadow(QFrame::Raised);

        horizontalLayout_3 = new QHBoxLayout(frame);
        horizontalLayout_3->setObjectName(QString::fromUtf8("horizontalLayout_3"));
        // There is no vertical margin, or the 35px buttons would not fit in the 35px bar.
        horizontalLayout_3->setContentsMargins(10, 0, 10, 0);

        // The call order sets the left-to-right order, and btn_all gets no icon.
        btn_all = filter_button("btn_all", nullptr);
        btn_error = filter_button("btn_error", ":/icon_error.png");
        btn_warn = filter_button("btn_warn", ":/icon_warn.png");
        btn_normal = filter_button("btn_normal", ":/icon_alert.png");
        btn_success = filter_button("btn_success", ":/icon_success.png");
        btn_lua = filter_button("btn_lua", ":/icon_lua.png");

        // Pushes the date edits, the query button and the check box to the right edge.
        horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout_3->addItem(horizontalSpacer_2);

        dateTimeEdit_start = date_time_edit("dateTimeEdit_start");
        dateTimeEdit_end = date_time_edit("dateTimeEdit_end");

        btn_select = new QPushButton(frame);
        btn_select->setObjectName(QString::fromUtf8("btn_select"));
        btn_select->setMinimumSize(QSize(60, 25));
        btn_select->setMaximumSize(QSize(60, 25));
        btn_select->setFont(form_parts::form_font());
        btn_select->setStyleSheet(QString::fromUtf8(styles::select_button));
        horizontalLayout_3->addWidget(btn_select);

        checkBox_autoupdate = new QCheckBox(frame);
        checkBox_autoupdate->setObjectName(QString::fromUtf8("checkBox_autoupdate"));
        checkBox_autoupdate->setFont(form_parts::form_font());
        checkBox_autoupdate->setStyleSheet(QString::fromUtf8(styles::check_box));
        horizontalLayout_3->addWidget(checkBox_autoupdate);

        verticalLayout->addWidget(frame);
    }

    // In the title bar before the close button: the tool bar has no room
    // left beside the span.
    void setup_search()
    {
        lineEdit_search = new QLineEdit(frame_3);
        lineEdit_search->setObjectName(QString::fromUtf8("lineEdit_search"));
        lineEdit_search->setMinimumSize(QSize(220, 22));
        lineEdit_search->setMaximumSize(QSize(220, 22));
        lineEdit_search->setFont(form_parts::form_font());
        lineEdit_search->setStyleSheet(QString::fromUtf8(website_dialog_log_styles::search_edit));
        lineEdit_search->setClearButtonEnabled(true);
        // Each insert looks up btn_close again. If the button is at index k, the field goes to k
        // and moves the button to k+1, then the 10px gap goes to k+1, giving field, gap, close
        // button.
        horizontalLayout->insertWidget(horizontalLayout->indexOf(btn_close), lineEdit_search);
        horizontalLayout->insertSpacing(horizontalLayout->indexOf(btn_close), 10);
    }

    // Adds one 35px-high button in the unselected look to horizontalLayout_3; a null icon_file
    // leaves it without an icon. frame and horizontalLayout_3 must exist before the call.
    QPushButton* filter_button(const char* name, const char* icon_file)
    {
        auto* button = new QPushButton(frame);
        button->setObjectName(QString::fromUtf8(name));
        button->setMinimumSize(QSize(0, 35));
        button->setMaximumSize(QSize(16777215, 35));
        button->setStyleSheet(QString::fromUtf8(website_dialog_log_styles::unselected_filter));
        if (icon_file) {
            QIcon icon;
            icon.addFile(QString::fromUtf8(icon_file), QSize(), QIcon::Normal, QIcon::Off);
            button->setIcon(icon);
        }
        horizontalLayout_3->addWidget(button);
        return button;
    }

    // A 24px-high edit with no spin arrows; its display format is set in retranslateUi, not here.
    QDateTimeEdit* date_time_edit(const char* name)
    {
        auto* edit = new QDateTimeEdit(frame);
        edit->setObjectName(QString::fromUtf8(name));
        edit->setMinimumSize(QSize(0, 24));
        edit->setMaximumSize(QSize(16777215, 24));
        edit->setStyleSheet(QString::fromUtf8(website_dialog_log_styles::date_time_edit));
        edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
        horizontalLayout_3->addWidget(edit);
        return edit;
    }
};

namespace Ui {
// An empty subclass, so callers can write Ui::website_dialog_log.
class website_dialog_log : public Ui_website_dialog_log {};
} // namespace Ui

QT_END_NAMESPACE
