/*
 * Builds one module row, 60 pixels high, on top of icon_and_name. setup_icon_and_name comes from
 * the base and must run first, because horizontalLayout is used right after it. An expanding
 * spacer then pushes the documentation link and the install switch to the right end of that
 * layout. retranslateUi fills the base's labels with default name and description texts.
 */
#pragma once
// Form of one row of the module table: the module's icon, name and
// description, its documentation link and the install switch.

#include "ui/forms/form_parts.h"
#include "ui/forms/form_styles.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QWidget>

QT_BEGIN_NAMESPACE

class Ui_module_line : public form_parts::icon_and_name {
public:
    QSpacerItem* horizontalSpacer;
    QLabel* label_doc;
    QPushButton* btn_install;

    void setupUi(QWidget* module_line)
    {
        if (module_line->objectName().isEmpty())
            module_line->setObjectName(QString::fromUtf8("module_line"));
        // The height is fixed at 60, while the width may range from zero up to 730.
        module_line->resize(730, 60);
        module_line->setMinimumSize(QSize(0, 60));
        module_line->setMaximumSize(QSize(730, 60));
        module_line->setWindowIcon(form_parts::window_icon());
        module_line->setStyleSheet(QString::fromUtf8("outline: none; "));

        setup_icon_and_name(module_line, -1, QString());

        // The 40 x 20 size is only a hint; Expanding lets the spacer take all the free width.
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout->addItem(horizontalSpacer);

        label_doc = new QLabel(module_line);
        label_doc->setObjectName(QString::fromUtf8("label_doc"));
        label_doc->setStyleSheet(QString::fromUtf8("font: 9pt \"微软雅黑\";"));
        horizontalLayout->addWidget(label_doc);

        btn_install = new QPushButton(module_line);
        btn_install->setObjectName(QString::fromUtf8("btn_install"));
        btn_install->setMinimumSize(QSize(76, 28));
        btn_install->setMaximumSize(QSize(76, 28));
        // The switch's look rests on this sheet alone, since retranslateUi clears the button's
        // text; both switch images are handed to form_styles::image_button.
        btn_install->setStyleSheet(
            form_styles::image_button(QStringLiteral(":/switch_open.png"), QStringLiteral(":/switch_close.png")));
        horizontalLayout->addWidget(btn_install);

        retranslateUi(module_line);

        QMetaObject::connectSlotsByName(module_line);
    }

    void retranslateUi(QWidget* module_line)
    {
        module_line->setWindowTitle(QCoreApplication::translate("module_line", "ui_start", nullptr));
        label_icon->setText(QString());
        label_name->setText(QCoreApplication::translate("module_line", "模块名称", nullptr));
        label_dir->setText(QCoreApplication::translate("module_line", "模块描述", nullptr));
        // The anchor's href carries only the scheme. QLabel emits linkActivated with the href when
        // the link is clicked, unless openExternalLinks is set.
        label_doc->setText(QCoreApplication::translate(
            "module_line",
            "<html><head/><body><p><a href=\"https://\"><span style=\" text-decoration: underline;"
            " color:rgb(20, 170, 244);\">文档</span></a></p></body></html>",
            nullptr));
        btn_install->setText(QString());
    }
};

namespace Ui {
class module_line : public Ui_module_line {};
} // namespace Ui

QT_END_NAMESPACE
