#pragma once
// Form of the site list page: the count line with the create button above
// the site table.

#include "ui/forms/form_styles.h"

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

class Ui_website {
public:
    QVBoxLayout* verticalLayout;
    QFrame* frame;
    QHBoxLayout* horizontalLayout;
    QLabel* label_top;
    QSpacerItem* horizontalSpacer;
    QPushButton* btn_create;
    QTableWidget* tableWidget;

    void setupUi(QWidget* website)
    {
        if (website->objectName().isEmpty())
            website->setObjectName(QString::fromUtf8("website"));
        website->resize(730, 560);
        website->setMaximumSize(QSize(16777215, 16777215));
        QIcon icon;
        icon.addFile(QString::fromUtf8(":/icon.png"), QSize(), QIcon::Normal, QIcon::Off);
        website->setWindowIcon(icon);
        website->setStyleSheet(QString());

        verticalLayout = new QVBoxLayout(website);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 0);

        frame = new QFrame(website);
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

        tableWidget = new QTableWidget(website);
        tableWidget->setObjectName(QString::fromUtf8("tableWidget"));
        verticalLayout->addWidget(tableWidget);

        retranslateUi(website);

        QMetaObject::connectSlotsByName(website);
    }

    void retranslateUi(QWidget* website)
    {
        website->setWindowTitle(QCoreApplication::translate("website", "ui_start", nullptr));
        label_top->setText(QCoreApplication::translate("website",
            "<html><head/><body><p>共有 <span style=\" font-weight:600; color:#00aa00;\">3</span>"
            " 个站点，其中 <span style=\" font-weight:600; color:#ff2600;\">1</span> 个未运行</p></body></html>",
            nullptr));
        btn_create->setText(QCoreApplication::translate("website", "创建网站", nullptr));
    }
};

namespace Ui {
class website : public Ui_website {};
} // namespace Ui

QT_END_NAMESPACE
