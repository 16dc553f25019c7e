#pragma once
// Form of the extension module page: the count line, the group filters and
// the documentation button above the module table.

#include "ui/forms/form_styles.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>

QT_BEGIN_NAMESPACE

class Ui_module {
public:
    QVBoxLayout* verticalLayout;
    QFrame* frame;
    QHBoxLayout* horizontalLayout;
    QLabel* label_top;
    QSpacerItem* horizontalSpacer;
    QCheckBox* checkBox_vqmodule;
    QCheckBox* checkBox_luamodule;
    QCheckBox* checkBox_other;
    QPushButton* btn_create;
    QTableWidget* tableWidget;

    void setupUi(QWidget* module)
    {
        if (module->objectName().isEmpty())
            module->setObjectName(QString::fromUtf8("module"));
        module->resize(730, 560);
        module->setMinimumSize(QSize(0, 0));
        module->setMaximumSize(QSize(16777215, 16777215));
        QIcon icon;
        icon.addFile(QString::fromUtf8(":/icon.png"), QSize(), QIcon::Normal, QIcon::Off);
        module->setWindowIcon(icon);
        module->setStyleSheet(QString());

        verticalLayout = new QVBoxLayout(module);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 0);

        frame = new QFrame(module);
        frame->setObjectName(QString::fromUtf8("frame"));
        frame->setMinimumSize(QSize(0, 35));
        frame->setMaximumSize(QSize(16777215, 35));
        frame->setStyleSheet(QString::fromUtf8(form_styles::top_strip));
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setFrameShadow(QFrame::Raised);

        horizontalLayout = new QHBoxLayout(frame);
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        horizontalLayout->setSpacing(10);
        horizontalLayout->setContentsMargins(10, 0, 33, 0);

        QFont font;
        font.setFamily(QString::fromUtf8("微软雅黑"));
        label_top = new QLabel(frame);
        label_top->setObjectName(QString::fromUtf8("label_top"));
        label_top->setFont(font);
        label_top->setStyleSheet(QString::fromUtf8("color: rgb(71, 71, 71);"));
        horizontalLayout->addWidget(label_top);

        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout->addItem(horizontalSpacer);

        const QString check_style = QString::fromUtf8(
            "QCheckBox{\n"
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
        horizontalLayout->addWidget(checkBox_other);

        btn_create = new QPushButton(frame);
        btn_create->setObjectName(QString::fromUtf8("btn_create"));
        btn_create->setMinimumSize(QSize(70, 25));
        btn_create->setMaximumSize(QSize(16777215, 25));
        btn_create->setFont(font);
        btn_create->setStyleSheet(QString::fromUtf8(form_styles::text_button));
        QIcon create_icon;
        create_icon.addFile(QString::fromUtf8(":/icon_create_20_20.png"), QSize(), QIcon::Normal, QIcon::Off);
        btn_create->setIcon(create_icon);
        btn_create->setIconSize(QSize(15, 15));
        horizontalLayout->addWidget(btn_create);

        verticalLayout->addWidget(frame);

        tableWidget = new QTableWidget(module);
        tableWidget->setObjectName(QString::fromUtf8("tableWidget"));
        verticalLayout->addWidget(tableWidget);

        retranslateUi(module);

        QMetaObject::connectSlotsByName(module);
    }

    void retranslateUi(QWidget* module)
    {
        module->setWindowTitle(QCoreApplication::translate("module", "ui_start", nullptr));
        label_top->setText(QCoreApplication::translate("module",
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
