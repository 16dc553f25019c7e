/*
 * Builds the settings page with every widget at a fixed position on a white background. setupUi
 * creates the Velquin row first and then passes those widgets to placed, which copies their fonts
 * and styles onto the certificate rows. The second section therefore starts with the same look as
 * the first. The order is required, because placed reads font() and styleSheet() from widgets that
 * must already be styled. retranslateUi sets the fixed texts, and gives label_ca_name and
 * label_ca_stores none.
 */
#pragma once
// Form of the settings page: the installed engine version and the install
// button under the "Velquin" heading; below, under "本地证书", the local
// certificate authority, its trust buttons and a line per store.

#include "ui/forms/form_styles.h"

#include "ui/forms/form_parts.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

QT_BEGIN_NAMESPACE

class Ui_setting {
public:
    QLabel* label_velquin_version;
    QLabel* label_2;
    QPushButton* btn_velquin_install;
    QLabel* label_3;
    QLabel* label_ca_title;
    QLabel* label_ca_line;
    QLabel* label_ca_name;
    QPushButton* btn_ca_trust;
    QPushButton* btn_ca_untrust;
    QLabel* label_ca_stores;

    void setupUi(QWidget* setting)
    {
        if (setting->objectName().isEmpty())
            setting->setObjectName(QString::fromUtf8("setting"));
        // The page starts at 764 x 369 with no size limits, but its children keep fixed geometry
        // whatever the size.
        setting->resize(764, 369);
        setting->setMinimumSize(QSize(0, 0));
        setting->setMaximumSize(QSize(16777215, 16777215));
        setting->setWindowIcon(form_parts::window_icon());
        // The QWidget selector also matches every child widget, so labels and buttons get the
        // white background unless their own sheet overrides it.
        setting->setStyleSheet(QString::fromUtf8("QWidget{background-color:#FFFFFF;}"));

        // Only the family is set, so the point size stays the default.
        QFont font;
        font.setFamily(QString::fromUtf8("微软雅黑"));

        label_velquin_version = new QLabel(setting);
        label_velquin_version->setObjectName(QString::fromUtf8("label_velquin_version"));
        label_velquin_version->setGeometry(QRect(80, 50, 161, 25));
        label_velquin_version->setFont(font);
        label_velquin_version->setStyleSheet(QString::fromUtf8("color: rgb(103, 103, 103);"));

        label_2 = new QLabel(setting);
        label_2->setObjectName(QString::fromUtf8("label_2"));
        label_2->setGeometry(QRect(40, 20, 91, 21));
        QFont heading;
        heading.setFamily(QString::fromUtf8("微软雅黑"));
        heading.setPointSize(10);
        heading.setBold(true);
        heading.setWeight(75);
        label_2->setFont(heading);
        label_2->setStyleSheet(QString::fromUtf8("color: rgb(57, 57, 57);"));

        btn_velquin_install = new QPushButton(setting);
        btn_velquin_install->setObjectName(QString::fromUtf8("btn_velquin_install"));
        btn_velquin_install->setGeometry(QRect(640, 50, 61, 25));
        btn_velquin_install->setFont(font);
        btn_velquin_install->setStyleSheet(form_styles::outlined_button("QPushButton{\n"
                                                                        "\tcolor: rgb(90, 90, 90);\n"
                                                                        "\tborder:1px solid #C5C5C5;\n"
                                                                        "\tbackground-color: #FFFFFF;\n"
                                                                        "}\n"));

        label_3 = new QLabel(setting);
        label_3->setObjectName(QString::fromUtf8("label_3"));
        label_3->setGeometry(QRect(140, 1, 561, 31));
        // label_3 shows nothing but its bottom border: a 561-pixel rule beside the heading, whose
        // text is cleared in retranslateUi.
        label_3->setStyleSheet(QString::fromUtf8("QLabel{\n\tborder-bottom:1px solid #EBEDF0;\n}"));

        label_ca_title = placed<QLabel>(setting, "label_ca_title", QRect(40, 110, 91, 21), label_2);
        label_ca_line = placed<QLabel>(setting, "label_ca_line", QRect(140, 91, 561, 31), label_3);
        label_ca_name = placed<QLabel>(setting, "label_ca_name", QRect(80, 140, 461, 25), label_velquin_version);
        // Both trust buttons copy btn_velquin_install's font and outlined style; untrust is 71
        // wide, against 61 for trust.
        btn_ca_trust = placed<QPushButton>(setting, "btn_ca_trust", QRect(560, 140, 61, 25), btn_velquin_install);
        btn_ca_untrust = placed<QPushButton>(setting, "btn_ca_untrust", QRect(630, 140, 71, 25), btn_velquin_install);
        // One line per store, filled when the page is shown.
        label_ca_stores = placed<QLabel>(setting, "label_ca_stores", QRect(80, 175, 621, 180), label_velquin_version);
        // Top alignment with word wrap keeps the first store line at the top of the 180-pixel box
        // instead of centring the text vertically.
        label_ca_stores->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label_ca_stores->setWordWrap(true);

        retranslateUi(setting);

        QMetaObject::connectSlotsByName(setting);
    }

    // A widget of the page named and placed, with the font and the style of
    // `like`.
    template <typename Widget>
    static Widget* placed(QWidget* page, const char* name, const QRect& geometry, const QWidget* like)
    {
        // page is the parent, so page owns the widget and deletes it with itself.
        auto* widget = new Widget(page);
        widget->setObjectName(QString::fromUtf8(name));
        widget->setGeometry(geometry);
        // like is read once here, so it must already carry its final font and sheet; later changes
        // to like do not reach the new widget.
        widget->setFont(like->font());
        widget->setStyleSheet(like->styleSheet());
        return widget;
    }

    void retranslateUi(QWidget* setting)
    {
        setting->setWindowTitle(QCoreApplication::translate("setting", "ui_start", nullptr));
        label_velquin_version->setText(QCoreApplication::translate("setting", "未安装", nullptr));
        label_2->setText(QCoreApplication::translate("setting", "Velquin", nullptr));
        btn_velquin_install->setText(QCoreApplication::translate("setting", "安装", nullptr));
        label_3->setText(QString());
        label_ca_title->setText(QCoreApplication::translate("setting", "本地证书", nullptr));
        btn_ca_trust->setText(QCoreApplication::translate("setting", "信任", nullptr));
        btn_ca_untrust->setText(QCoreApplication::translate("setting", "取消信任", nullptr));
    }
};

namespace Ui {
class setting : public Ui_setting {};
} // namespace Ui

QT_END_NAMESPACE
