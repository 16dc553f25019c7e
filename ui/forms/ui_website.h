#pragma once
// Form of the site list page: the count line with the create button above
// the site table.

#include "ui/forms/form_parts.h"

#include <QCoreApplication>
#include <QWidget>

QT_BEGIN_NAMESPACE

class Ui_website : public form_parts::list_page {
public:
    void setupUi(QWidget* website)
    {
        if (website->objectName().isEmpty())
            website->setObjectName(QString::fromUtf8("website"));
        website->resize(730, 560);
        website->setMaximumSize(QSize(16777215, 16777215));
        website->setWindowIcon(form_parts::window_icon());
        website->setStyleSheet(QString());

        setup_strip(website);
        setup_create_and_table(website);

        retranslateUi(website);

        QMetaObject::connectSlotsByName(website);
    }

    void retranslateUi(QWidget* website)
    {
        website->setWindowTitle(QCoreApplication::translate("website", "ui_start", nullptr));
        label_top->setText(QCoreApplication::translate(
            "website",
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
