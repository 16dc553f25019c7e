/*
 * Builds a cell of a fixed 115x60. It holds a status column, with the switch button and the
 * failure label under it, and a 15x15 button to the right. form_styles::image_button styles both
 * buttons, each from two images. The failure label starts hidden, and retranslateUi sets its text.
 */
#pragma once
// Form of the site list's last cell: the running switch with the failure
// line under it (hidden unless the site failed) and the button that opens
// the site's action menu.

#include "ui/forms/form_styles.h"

#include "ui/forms/form_parts.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

QT_BEGIN_NAMESPACE

class Ui_website_use {
public:
    QHBoxLayout* horizontalLayout;
    QVBoxLayout* verticalLayout_status;
    QPushButton* btn_status;
    QLabel* label_failure;
    QPushButton* btn_other;

    void setupUi(QWidget* website_use)
    {
        if (website_use->objectName().isEmpty())
            website_use->setObjectName(QString::fromUtf8("website_use"));
        website_use->resize(115, 60);
        website_use->setMinimumSize(QSize(115, 60));
        website_use->setMaximumSize(QSize(115, 60));
        website_use->setWindowIcon(form_parts::window_icon());
        website_use->setStyleSheet(QString::fromUtf8("outline: none; "));

        // verticalLayout_status is created without a parent because this row layout takes it over
        // once addLayout runs.
        horizontalLayout = new QHBoxLayout(website_use);
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));

        verticalLayout_status = new QVBoxLayout();
        verticalLayout_status->setObjectName(QString::fromUtf8("verticalLayout_status"));
        // Zero spacing keeps the failure line right under the 76x28 switch.
        verticalLayout_status->setSpacing(0);

        btn_status = new QPushButton(website_use);
        btn_status->setObjectName(QString::fromUtf8("btn_status"));
        btn_status->setMinimumSize(QSize(76, 28));
        btn_status->setMaximumSize(QSize(76, 28));
        btn_status->setStyleSheet(
            form_styles::image_button(QStringLiteral(":/switch_open.png"), QStringLiteral(":/switch_close.png")));
        verticalLayout_status->addWidget(btn_status);

        label_failure = new QLabel(website_use);
        label_failure->setObjectName(QString::fromUtf8("label_failure"));
        label_failure->setAlignment(Qt::AlignCenter);
        label_failure->setStyleSheet(QString::fromUtf8("font: 8pt \"微软雅黑\"; color: #ff2600;"));
        // A hidden widget takes no room in the layout, so the switch sits alone in the column
        // until the label is shown.
        label_failure->setVisible(false);
        verticalLayout_status->addWidget(label_failure);

        horizontalLayout->addLayout(verticalLayout_status);

        btn_other = new QPushButton(website_use);
        btn_other->setObjectName(QString::fromUtf8("btn_other"));
        btn_other->setMinimumSize(QSize(15, 15));
        btn_other->setMaximumSize(QSize(15, 15));
        btn_other->setStyleSheet(
            form_styles::image_button(QStringLiteral(":/btn_launch_0.png"), QStringLiteral(":/btn_launch_1.png")));
        horizontalLayout->addWidget(btn_other);

        retranslateUi(website_use);

        QMetaObject::connectSlotsByName(website_use);
    }

    void retranslateUi(QWidget* website_use)
    {
        website_use->setWindowTitle(QCoreApplication::translate("website_use", "ui_start", nullptr));
        btn_status->setText(QString());
        btn_other->setText(QString());
        // Set as a plain string rather than through translate, so it is the same in every
        // language.
        label_failure->setText(QString::fromUtf8("启动失败"));
    }
};

namespace Ui {
class website_use : public Ui_website_use {};
} // namespace Ui

QT_END_NAMESPACE
