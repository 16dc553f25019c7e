/*
 * Builds a fixed 145 x 40 row widget with a 15 x 15 icon and a bold name label at absolute
 * positions; retranslateUi then sets the default name.
 */
#pragma once
// Form of a section entry of the site editor's list: icon and name.

#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

QT_BEGIN_NAMESPACE

class Ui_menu_list {
public:
    QLabel* label_icon;
    QLabel* label_name;

    void setupUi(QWidget* menu_list)
    {
        if (menu_list->objectName().isEmpty())
            menu_list->setObjectName(QString::fromUtf8("menu_list"));
        menu_list->resize(145, 40);
        menu_list->setMinimumSize(QSize(145, 40));
        menu_list->setMaximumSize(QSize(145, 40));

        label_icon = new QLabel(menu_list);
        label_icon->setObjectName(QString::fromUtf8("label_icon"));
        // (40 - 15) / 2 = 12.5, so y = 12 puts the icon one half-pixel above the row's true
        // centre.
        label_icon->setGeometry(QRect(25, 12, 15, 15));
        label_icon->setMinimumSize(QSize(15, 15));
        label_icon->setMaximumSize(QSize(15, 15));
        label_icon->setStyleSheet(
            QString::fromUtf8("QLabel{background-image:url(:/icon_website_blue.png);background-color:transparent;}"));

        label_name = new QLabel(menu_list);
        label_name->setObjectName(QString::fromUtf8("label_name"));
        // The name fills the full 40-pixel height from x 50 to 141, leaving 4 pixels at the row's
        // right edge; a QLabel centres its text vertically by default.
        label_name->setGeometry(QRect(50, 0, 91, 40));
        QFont font;
        font.setFamily(QString::fromUtf8("微软雅黑"));
        font.setPointSize(10);
        font.setBold(true);
        font.setWeight(75);
        label_name->setFont(font);
        label_name->setStyleSheet(QString::fromUtf8("color: rgb(70, 70, 70);"));

        retranslateUi(menu_list);

        QMetaObject::connectSlotsByName(menu_list);
    }

    void retranslateUi(QWidget* menu_list)
    {
        menu_list->setWindowTitle(QCoreApplication::translate("menu_list", "ui_start", nullptr));
        label_icon->setText(QString());
        label_name->setText(QCoreApplication::translate("menu_list", "基础配置", nullptr));
    }
};

namespace Ui {
class menu_list : public Ui_menu_list {};
} // namespace Ui

QT_END_NAMESPACE
