/*
 * Builds a fixed 160 x 65 push button that carries its own 25 x 25 icon label as a child; setupUi
 * styles it, and retranslateUi then sets the button's text.
 */
#pragma once
// Form of a navigation entry of the main window: a 160 x 65 button with its
// icon label. The button style here is replaced before the entry is shown.

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

QT_BEGIN_NAMESPACE

class Ui_menu_button {
public:
    QLabel* label_icon;

    void setupUi(QPushButton* menu_button)
    {
        if (menu_button->objectName().isEmpty())
            menu_button->setObjectName(QString::fromUtf8("menu_button"));
        menu_button->resize(160, 65);
        menu_button->setMinimumSize(QSize(160, 65));
        menu_button->setMaximumSize(QSize(160, 65));
        // The 70-pixel left margin moves the button's text clear of the icon label, which ends at
        // x = 55 (30 + 25).
        menu_button->setStyleSheet(QString::fromUtf8("QPushButton{\n"
                                                     "\tfont: 12pt \"黑体\";\n"
                                                     "\tcolor: rgb(105, 112, 134);\n"
                                                     "\tmargin-left: 70px;\n"
                                                     "}"));

        label_icon = new QLabel(menu_button);
        label_icon->setObjectName(QString::fromUtf8("label_icon"));
        // The icon is centred vertically: 20 + 25 + 20 = 65, the button's height.
        label_icon->setGeometry(QRect(30, 20, 25, 25));
        label_icon->setMinimumSize(QSize(25, 25));
        label_icon->setMaximumSize(QSize(25, 25));
        // A transparent background lets the button's own background show around the image.
        label_icon->setStyleSheet(
            QString::fromUtf8("QLabel{background-image:url(:/icon_website_blue.png);background-color:transparent;}"));

        retranslateUi(menu_button);

        QMetaObject::connectSlotsByName(menu_button);
    }

    void retranslateUi(QPushButton* menu_button)
    {
        menu_button->setWindowTitle(QCoreApplication::translate("menu_button", "ui_start", nullptr));
        menu_button->setText(QCoreApplication::translate("menu_button", "网站列表", nullptr));
        label_icon->setText(QString());
    }
};

namespace Ui {
class menu_button : public Ui_menu_button {};
} // namespace Ui

QT_END_NAMESPACE
