/*
 * Builds the site list page on list_page in three steps whose order sets the order of widgets in
 * horizontalLayout. setup_strip runs first, because setup_search adds to the base's frame and
 * horizontalLayout. setup_search then adds the search field and the failed-only filter, and
 * setup_create_and_table adds the last items. retranslateUi puts fixed counts into label_top and
 * sets the placeholder and the labels.
 */
#pragma once
// Form of the site list page: the count line, the search field, the switch
// for the sites that failed to start and the create button above the site
// table.

#include "ui/forms/form_parts.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QWidget>

QT_BEGIN_NAMESPACE

class Ui_website : public form_parts::list_page {
public:
    QLineEdit* lineEdit_search;
    QCheckBox* checkBox_failed;

    void setupUi(QWidget* website)
    {
        if (website->objectName().isEmpty())
            website->setObjectName(QString::fromUtf8("website"));
        website->resize(730, 560);
        website->setMaximumSize(QSize(16777215, 16777215));
        website->setWindowIcon(form_parts::window_icon());
        website->setStyleSheet(QString());

        setup_strip(website);
        setup_search();
        setup_create_and_table(website);

        retranslateUi(website);

        QMetaObject::connectSlotsByName(website);
    }

    void retranslateUi(QWidget* website)
    {
        website->setWindowTitle(QCoreApplication::translate("website", "ui_start", nullptr));
        // The counts 3 and 1 are fixed inside the translatable HTML; live counts have to be
        // written over this text.
        label_top->setText(QCoreApplication::translate(
            "website",
            "<html><head/><body><p>共有 <span style=\" font-weight:600; color:#00aa00;\">3</span>"
            " 个站点，其中 <span style=\" font-weight:600; color:#ff2600;\">1</span> 个未运行</p></body></html>",
            nullptr));
        lineEdit_search->setPlaceholderText(QCoreApplication::translate("website", "搜索名称、域名或目录", nullptr));
        checkBox_failed->setText(QCoreApplication::translate("website", "仅看启动失败", nullptr));
        btn_create->setText(QCoreApplication::translate("website", "创建网站", nullptr));
    }

private:
    void setup_search()
    {
        lineEdit_search = new QLineEdit(frame);
        lineEdit_search->setObjectName(QString::fromUtf8("lineEdit_search"));
        // The field may range from 180 to 220 pixels wide at a fixed 24-pixel height.
        lineEdit_search->setMinimumSize(QSize(180, 24));
        lineEdit_search->setMaximumSize(QSize(220, 24));
        lineEdit_search->setFont(form_parts::form_font());
        // The focus rule only changes the border colour, so the field keeps its size and padding
        // when it gains focus.
        lineEdit_search->setStyleSheet(QString::fromUtf8(
            "QLineEdit{border:1px solid #C5C5C5;background-color:#FFFFFF;color:rgb(71, 71, 71);padding-left:4px;}\n"
            "QLineEdit:focus{border:1px solid #2580F7;}"));
        // The clear button empties the field with one click, which emits textChanged just as
        // typing does.
        lineEdit_search->setClearButtonEnabled(true);
        horizontalLayout->addWidget(lineEdit_search);

        checkBox_failed = new QCheckBox(frame);
        checkBox_failed->setObjectName(QString::fromUtf8("checkBox_failed"));
        checkBox_failed->setFont(form_parts::form_font());
        checkBox_failed->setStyleSheet(QString::fromUtf8("color: rgb(71, 71, 71);"));
        horizontalLayout->addWidget(checkBox_failed);
    }
};

namespace Ui {
class website : public Ui_website {};
} // namespace Ui

QT_END_NAMESPACE
