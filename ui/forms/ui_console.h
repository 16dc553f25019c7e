/*
 * Builds the dashboard page at fixed geometries: a 26-point title, then three cards made by one
 * builder from tables of object names and styles, then the activity caption, the site selector and
 * the chart. build_card returns a card's widgets, which std::tie unpacks into the named members
 * that the page reaches through ui. retranslateUi sets the texts; each number starts as "-" until
 * the page shows its figures.
 */
#pragma once
// Form of the dashboard page: the heading and three cards, the number of
// sites, the number of unseen errors and the number of sites that failed to
// start; below them the chart of the last 24 hours with its site selector.

#include "ui/activity_chart.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

#include <tuple>

QT_BEGIN_NAMESPACE

class Ui_console {
public:
    QLabel* label;
    QFrame* frame;
    QPushButton* pushButton;
    QLabel* label_website_size;
    QLabel* label_3;
    QLabel* label_desc;
    QFrame* frame_2;
    QPushButton* pushButton_2;
    QLabel* label_error_size;
    QLabel* label_5;
    QLabel* label_desc_2;
    QFrame* frame_3;
    QPushButton* pushButton_3;
    QLabel* label_failed_size;
    QLabel* label_7;
    QLabel* label_desc_3;
    QLabel* label_activity;
    QComboBox* comboBox_site;
    activity_chart* chart_activity;

    void setupUi(QWidget* console)
    {
        if (console->objectName().isEmpty())
            console->setObjectName(QString::fromUtf8("console"));
        console->resize(730, 430);
        console->setStyleSheet(QString());

        label = new QLabel(console);
        label->setObjectName(QString::fromUtf8("label"));
        // A negative top with a height of 81 centres the 26-point title vertically at -20 + 81 /
        // 2, about 20, so it sits near the page's top edge.
        label->setGeometry(QRect(50, -20, 331, 81));
        QFont title_font;
        title_font.setFamily(QString::fromUtf8("微软雅黑"));
        title_font.setPointSize(26);
        title_font.setBold(false);
        title_font.setWeight(50);
        label->setFont(title_font);

        // The tie order of frame, button, number, unit and caption follows parts(); the order of
        // the names in the braces follows card_names field by field.
        std::tie(frame, pushButton, label_website_size, label_3, label_desc) =
            build_card(console, QRect(40, 60, 180, 50),
                       {"frame", "pushButton", ":/icon_website_console.png", "label_website_size",
                        "color: rgb(0, 118, 255);", "label_3", "label_desc"})
                .parts();
        // The cards are 180 wide and placed edge to edge: 40 + 180 = 220, and 220 + 180 = 400.
        std::tie(frame_2, pushButton_2, label_error_size, label_5, label_desc_2) =
            build_card(console, QRect(220, 60, 180, 50),
                       {"frame_2", "pushButton_2", ":/icon_error_console.png", "label_error_size", "color: red;",
                        "label_5", "label_desc_2"})
                .parts();
        std::tie(frame_3, pushButton_3, label_failed_size, label_7, label_desc_3) =
            build_card(console, QRect(400, 60, 180, 50),
                       {"frame_3", "pushButton_3", ":/icon_failed_console.png", "label_failed_size",
                        "color: rgb(255, 128, 0);", "label_7", "label_desc_3"})
                .parts();
        // The card opens the site list on those sites.
        frame_3->setCursor(Qt::PointingHandCursor);

        QFont caption_font;
        caption_font.setFamily(QString::fromUtf8("微软雅黑"));
        label_activity = new QLabel(console);
        label_activity->setObjectName(QString::fromUtf8("label_activity"));
        label_activity->setGeometry(QRect(50, 128, 300, 24));
        label_activity->setFont(caption_font);
        label_activity->setStyleSheet(QString::fromUtf8("color: rgb(71, 71, 71);"));

        comboBox_site = new QComboBox(console);
        comboBox_site->setObjectName(QString::fromUtf8("comboBox_site"));
        // The selector's right edge, 530 + 160 = 690, lines up with the chart's, 40 + 650 = 690.
        comboBox_site->setGeometry(QRect(530, 128, 160, 24));
        comboBox_site->setFont(caption_font);

        chart_activity = new activity_chart(console);
        chart_activity->setObjectName(QString::fromUtf8("chart_activity"));
        // The chart fills the page from y 158 to 420 of its 430-pixel height, under the caption
        // and selector row at 128.
        chart_activity->setGeometry(QRect(40, 158, 650, 262));
        chart_activity->setFont(caption_font);

        retranslateUi(console);

        QMetaObject::connectSlotsByName(console);
    }

    void retranslateUi(QWidget* console)
    {
        console->setWindowTitle(QCoreApplication::translate("console", "ui_start", nullptr));
        label->setText(QCoreApplication::translate("console", "控制台", nullptr));
        pushButton->setText(QString());
        // "-" stays until the page writes a count.
        label_website_size->setText(QCoreApplication::translate("console", "-", nullptr));
        label_3->setText(QCoreApplication::translate("console", "个", nullptr));
        label_desc->setText(QCoreApplication::translate("console", "所有网站数量", nullptr));
        pushButton_2->setText(QString());
        label_error_size->setText(QCoreApplication::translate("console", "-", nullptr));
        label_5->setText(QCoreApplication::translate("console", "个", nullptr));
        label_desc_2->setText(QCoreApplication::translate("console", "执行异常或错误", nullptr));
        pushButton_3->setText(QString());
        label_failed_size->setText(QCoreApplication::translate("console", "-", nullptr));
        label_7->setText(QCoreApplication::translate("console", "个", nullptr));
        label_desc_3->setText(QCoreApplication::translate("console", "启动失败", nullptr));
        label_activity->setText(QCoreApplication::translate("console", "最近24小时访问", nullptr));
    }

private:
    // An aggregate filled by brace initialisation, so each call must list its strings in field
    // order; the strings are read only while the card is built.
    struct card_names {
        const char* frame;
        const char* button;
        const char* image;
        const char* number;
        const char* number_style;
        const char* unit;
        const char* caption;
    };
    // The widgets of one card; parts() packs them into a tuple so that setupUi can assign all five
    // with std::tie.
    struct card {
        QFrame* frame;
        QPushButton* button;
        QLabel* number;
        QLabel* unit;
        QLabel* caption;
        std::tuple<QFrame*, QPushButton*, QLabel*, QLabel*, QLabel*> parts() const
        {
            return {frame, button, number, unit, caption};
        }
    };

    // One card: an icon button beside a column of the number row (number,
    // unit, spacer) over the caption.
    static card build_card(QWidget* console, const QRect& geometry, const card_names& names)
    {
        card built;
        built.frame = new QFrame(console);
        built.frame->setObjectName(QString::fromUtf8(names.frame));
        built.frame->setGeometry(geometry);
        // Equal minimum and maximum sizes fix the card at its geometry, 180 by 50.
        built.frame->setMinimumSize(geometry.size());
        built.frame->setMaximumSize(geometry.size());
        built.frame->setStyleSheet(QString::fromUtf8("border:0;"));
        built.frame->setFrameShape(QFrame::StyledPanel);
        built.frame->setFrameShadow(QFrame::Raised);

        auto* card_layout = new QHBoxLayout(built.frame);
        // Zero top and bottom margins let the 50-pixel button fill the 50-pixel card height; -1
        // leaves the left and right margins to the style.
        card_layout->setContentsMargins(-1, 0, -1, 0);

        built.button = new QPushButton(built.frame);
        built.button->setObjectName(QString::fromUtf8(names.button));
        built.button->setMinimumSize(QSize(50, 50));
        built.button->setMaximumSize(QSize(50, 50));
        // %1 takes the card's image path, which is drawn as the button's background.
        built.button->setStyleSheet(QString::fromUtf8("border:0;\nmargin:0;\npadding:0;\nbackground-image: url(%1);")
                                        .arg(QString::fromUtf8(names.image)));
        card_layout->addWidget(built.button);

        // The column and the number row are made without parents; the addLayout calls below adopt
        // them into the card's layout.
        auto* column = new QVBoxLayout();
        // A top margin of 5 sets the number and caption a little below the button's top.
        column->setContentsMargins(0, 5, -1, 0);
        auto* number_row = new QHBoxLayout();

        built.number = new QLabel(built.frame);
        built.number->setObjectName(QString::fromUtf8(names.number));
        QFont number_font;
        // "黑体" is one of the two fonts that use_form_fonts substitutes.
        number_font.setFamily(QString::fromUtf8("黑体"));
        number_font.setPointSize(20);
        built.number->setFont(number_font);
        built.number->setStyleSheet(QString::fromUtf8(names.number_style));
        number_row->addWidget(built.number);

        built.unit = new QLabel(built.frame);
        built.unit->setObjectName(QString::fromUtf8(names.unit));
        QFont unit_font;
        unit_font.setFamily(QString::fromUtf8("微软雅黑"));
        unit_font.setPointSize(11);
        built.unit->setFont(unit_font);
        number_row->addWidget(built.unit);

        // The spacer takes the spare width, so the number and unit stay together on the left.
        number_row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        column->addLayout(number_row);

        built.caption = new QLabel(built.frame);
        built.caption->setObjectName(QString::fromUtf8(names.caption));
        QFont caption_font;
        caption_font.setFamily(QString::fromUtf8("微软雅黑"));
        caption_font.setBold(false);
        caption_font.setWeight(50);
        built.caption->setFont(caption_font);
        built.caption->setStyleSheet(QString::fromUtf8("color: rgb(117, 117, 117);"));
        column->addWidget(built.caption);

        card_layout->addLayout(column);
        // Every widget is parented to the card's frame and the frame to the page, so destroying
        // the page frees them.
        return built;
    }
};

namespace Ui {
class console : public Ui_console {};
} // namespace Ui

QT_END_NAMESPACE
