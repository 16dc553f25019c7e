/*
 * Assembles the module page on top of list_page. setupUi calls setup_strip, adds three filter
 * check boxes to the base's horizontalLayout inside frame, and then calls setup_create_and_table.
 * The filters therefore land between whatever the two base steps put in that layout. setup_strip
 * has to run first, because frame and horizontalLayout are used straight after it. retranslateUi
 * fills label_top with an HTML count line holding fixed numbers and names the three filters and
 * btn_create.
 */
#pragma once
// Form of the extension module page: the count line, the group filters and
// the documentation button above the module table.

#include "ui/forms/form_parts.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QWidget>

QT_BEGIN_NAMESPACE

class Ui_module : public form_parts::list_page {
public:
    QCheckBox* checkBox_vqmodule;
    QCheckBox* checkBox_luamodule;
    QCheckBox* checkBox_other;

    void setupUi(QWidget* module)
    {
        if (module->objectName().isEmpty())
            module->setObjectName(QString::fromUtf8("module"));
        // The page only gets a starting size of 730 x 560. 16777215 is Qt's QWIDGETSIZE_MAX, so
        // the page can grow or shrink with the area around it.
        module->resize(730, 560);
        module->setMinimumSize(QSize(0, 0));
        module->setMaximumSize(QSize(16777215, 16777215));
        module->setWindowIcon(form_parts::window_icon());
        module->setStyleSheet(QString());

        setup_strip(module);

        // All three filters share this sheet: 18 x 18 indicators with separate images for the
        // unchecked and checked states.
        const QString check_style = QString::fromUtf8("QCheckBox{\n"
                                                      "\tcolor: rgb(103, 103, 103);\n"
                                                      "\tfont: 9pt \"微软雅黑\";\n"
                                                      "}\n"
                                                      "QCheckBox::indicator{\n"
                                                      "\twidth:18px;\n"
                                                      "\theight:18px;\n"
                                                      "}\n"
                                                      "QCheckBox::indicator:unchecked{\n"
                                                      "\timage:url(://checkbox_uncheck.png);\n"
                                                      "}\n"
                                                      "QCheckBox::indicator:checked{\n"
                                                      "\timage:url(://checkbox_check.png);\n"
                                                      "}");

        checkBox_vqmodule = new QCheckBox(frame);
        checkBox_vqmodule->setObjectName(QString::fromUtf8("checkBox_vqmodule"));
        // The first filter is disabled yet checked, so the user cannot clear it.
        checkBox_vqmodule->setEnabled(false);
        checkBox_vqmodule->setStyleSheet(check_style);
        checkBox_vqmodule->setChecked(true);
        horizontalLayout->addWidget(checkBox_vqmodule);

        checkBox_luamodule = new QCheckBox(frame);
        checkBox_luamodule->setObjectName(QString::fromUtf8("checkBox_luamodule"));
        checkBox_luamodule->setStyleSheet(check_style);
        checkBox_luamodule->setChecked(true);
        horizontalLayout->addWidget(checkBox_luamodule);

        checkBox_other = new QCheckBox(frame);
        checkBox_other->setObjectName(QString::fromUtf8("checkBox_other"));
        checkBox_other->setStyleSheet(check_style);
        // checkBox_other starts unchecked, unlike the other two.
        horizontalLayout->addWidget(checkBox_other);

        // This step runs after the filters, so anything it appends to horizontalLayout comes after
        // them.
        setup_create_and_table(module);

        retranslateUi(module);

        QMetaObject::connectSlotsByName(module);
    }

    void retranslateUi(QWidget* module)
    {
        module->setWindowTitle(QCoreApplication::translate("module", "ui_start", nullptr));
        // The counts 3 and 1 are fixed text inside the translatable HTML; live counts have to be
        // written over this text.
        label_top->setText(QCoreApplication::translate(
            "module",
            "<html><head/><body><p>共有 <span style=\" font-weight:600; color:#00aa00;\">3</span>"
            " 个模块，已安装 <span style=\" font-weight:600; color:#00aa00;\">1</span> 个</p></body></html>",
            nullptr));
        checkBox_vqmodule->setText(QCoreApplication::translate("module", "Velquin模块", nullptr));
        checkBox_luamodule->setText(QCoreApplication::translate("module", "Lua模块", nullptr));
        checkBox_other->setText(QCoreApplication::translate("module", "其它", nullptr));
        btn_create->setText(QCoreApplication::translate("module", "创建模块", nullptr));
    }
};

namespace Ui {
class module : public Ui_module {};
} // namespace Ui

QT_END_NAMESPACE
