#pragma once
// Form of one row of the module table: the module's icon, name and
// description, its documentation link and the install switch.

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

QT_BEGIN_NAMESPACE

class Ui_module_line {
public:
    QHBoxLayout* horizontalLayout;
    QLabel* label_icon;
    QVBoxLayout* verticalLayout;
    QLabel* label_name;
    QLabel* label_dir;
    QSpacerItem* horizontalSpacer;
    QLabel* label_doc;
    QPushButton* btn_install;

    void setupUi(QWidget* module_line)
    {
        if (module_line->objectName().isEmpty())
            module_line->setObjectName(QString::fromUtf8("module_line"));
        module_line->resize(730, 60);
        module_line->setMinimumSize(QSize(0, 60));
        module_line->setMaximumSize(QSize(730, 60));
        QIcon icon;
        icon.addFile(QString::fromUtf8(":/icon.png"), QSize(), QIcon::Normal, QIcon::Off);
        module_line->setWindowIcon(icon);
        module_line->setStyleSheet(QString::fromUtf8("outline: none; "));

        horizontalLayout = new QHBoxLayout(module_line);
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        horizontalLayout->setSpacing(10);
        horizontalLayout->setContentsMargins(30, -1, -1, -1);

        label_icon = new QLabel(module_line);
        label_icon->setObjectName(QString::fromUtf8("label_icon"));
        label_icon->setMinimumSize(QSize(35, 35));
        label_icon->setMaximumSize(QSize(35, 35));
        label_icon->setStyleSheet(QString());
        horizontalLayout->addWidget(label_icon);

        verticalLayout = new QVBoxLayout();
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(-1, 0, -1, 0);

        label_name = new QLabel(module_line);
        label_name->setObjectName(QString::fromUtf8("label_name"));
        QFont name_font;
        name_font.setFamily(QString::fromUtf8("微软雅黑"));
        name_font.setPointSize(10);
        name_font.setBold(false);
        name_font.setWeight(50);
        label_name->setFont(name_font);
        label_name->setStyleSheet(QString::fromUtf8("color: rgb(0, 0, 0);"));
        verticalLayout->addWidget(label_name);

        label_dir = new QLabel(module_line);
        label_dir->setObjectName(QString::fromUtf8("label_dir"));
        QFont desc_font;
        desc_font.setFamily(QString::fromUtf8("微软雅黑"));
        desc_font.setBold(false);
        desc_font.setWeight(50);
        label_dir->setFont(desc_font);
        label_dir->setStyleSheet(QString::fromUtf8("color: rgb(117, 117, 117);"));
        verticalLayout->addWidget(label_dir);

        horizontalLayout->addLayout(verticalLayout);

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
        btn_install->setStyleSheet(QString::fromUtf8(
            "QPushButton{background-color:transparent;border:0;margin:0;padding:0;"
            "background-image:url(:/switch_open.png);}\n"
            "QPushButton:hover{background-image:url(:/switch_close.png);}"));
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
        label_doc->setText(QCoreApplication::translate("module_line",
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
