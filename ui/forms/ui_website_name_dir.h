/*
 * Builds a list cell 60px high and up to 730px wide. The inherited setup_icon_and_name lays it out
 * with the site icon as a background image. retranslateUi then sets the inherited label_icon,
 * label_name and label_dir to fixed texts.
 */
#pragma once
// Form of the site list's first cell: the site icon beside the site's name
// and its web root.

#include "ui/forms/form_parts.h"

#include <QCoreApplication>
#include <QWidget>

QT_BEGIN_NAMESPACE

class Ui_website_name_dir : public form_parts::icon_and_name {
public:
    void setupUi(QWidget* website_name_dir)
    {
        if (website_name_dir->objectName().isEmpty())
            website_name_dir->setObjectName(QString::fromUtf8("website_name_dir"));
        website_name_dir->resize(344, 60);
        website_name_dir->setMinimumSize(QSize(0, 60));
        website_name_dir->setMaximumSize(QSize(730, 60));
        website_name_dir->setWindowIcon(form_parts::window_icon());
        // Stops the focus outline from being drawn around the cell.
        website_name_dir->setStyleSheet(QString::fromUtf8("outline: none; "));

        setup_icon_and_name(website_name_dir, 20, QString::fromUtf8("background-image: url(:/icon_website.png);"));

        retranslateUi(website_name_dir);

        QMetaObject::connectSlotsByName(website_name_dir);
    }

    void retranslateUi(QWidget* website_name_dir)
    {
        website_name_dir->setWindowTitle(QCoreApplication::translate("website_name_dir", "ui_start", nullptr));
        label_icon->setText(QString());
        label_name->setText(QCoreApplication::translate("website_name_dir", "Velquin提示", nullptr));
        label_dir->setText(QCoreApplication::translate("website_name_dir", "Velquin提示", nullptr));
    }
};

namespace Ui {
// The same empty Ui:: alias as the other forms.
class website_name_dir : public Ui_website_name_dir {};
} // namespace Ui

QT_END_NAMESPACE
