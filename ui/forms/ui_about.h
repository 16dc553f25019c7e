/*
 * Builds the about page at fixed geometries. setupUi creates two sections, each made of a bold
 * heading, an empty label whose bottom border draws a rule, and a top-aligned rich-text block. It
 * then calls retranslateUi for every text. Ui::about names the form for the page that uses it.
 */
#pragma once
// Form of the about page: the product heading with the links block, and the
// contact heading with the contact block.

#include "ui/forms/form_parts.h"

#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

QT_BEGIN_NAMESPACE

class Ui_about {
public:
    QLabel* label_2;
    QLabel* label_3;
    QLabel* label_velquin;
    QLabel* label_6;
    QLabel* label_7;
    QLabel* label_8;

    void setupUi(QWidget* about)
    {
        // A name the page set beforehand is kept.
        if (about->objectName().isEmpty())
            about->setObjectName(QString::fromUtf8("about"));
        about->resize(764, 369);
        about->setMaximumSize(QSize(16777215, 16777215));
        about->setWindowIcon(form_parts::window_icon());
        // The QWidget selector also matches every label, so the whole page, children included,
        // gets a white ground.
        about->setStyleSheet(QString::fromUtf8("QWidget{background-color:#FFFFFF;}"));

        QFont heading;
        heading.setFamily(QString::fromUtf8("微软雅黑"));
        heading.setPointSize(10);
        heading.setBold(true);
        heading.setWeight(75);
        QFont body;
        body.setFamily(QString::fromUtf8("微软雅黑"));
        const QString heading_style = QString::fromUtf8("color: rgb(57, 57, 57);");
        const QString body_style = QString::fromUtf8("color: rgb(103, 103, 103);");
        const QString rule_style = QString::fromUtf8("QLabel{\n\tborder-bottom:1px solid #EBEDF0;\n}");

        label_2 = new QLabel(about);
        label_2->setObjectName(QString::fromUtf8("label_2"));
        label_2->setGeometry(QRect(40, 20, 91, 21));
        label_2->setFont(heading);
        label_2->setStyleSheet(heading_style);

        label_3 = new QLabel(about);
        label_3->setObjectName(QString::fromUtf8("label_3"));
        // An empty label used as a rule: its bottom border lies at y 1 + 31 = 32, which crosses
        // the heading's row from 20 to 41.
        label_3->setGeometry(QRect(140, 1, 561, 31));
        label_3->setStyleSheet(rule_style);

        label_velquin = new QLabel(about);
        label_velquin->setObjectName(QString::fromUtf8("label_velquin"));
        label_velquin->setGeometry(QRect(80, 60, 361, 81));
        label_velquin->setFont(body);
        label_velquin->setStyleSheet(body_style);
        // Top alignment starts the rich text at the block's top instead of centring it in its
        // 81-pixel height.
        label_velquin->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);

        label_6 = new QLabel(about);
        label_6->setObjectName(QString::fromUtf8("label_6"));
        label_6->setGeometry(QRect(40, 179, 91, 21));
        label_6->setFont(heading);
        label_6->setStyleSheet(heading_style);

        label_7 = new QLabel(about);
        label_7->setObjectName(QString::fromUtf8("label_7"));
        // The second rule repeats the first 159 pixels lower: its bottom is at 160 + 31 = 191,
        // inside the contact heading's row from 179 to 200.
        label_7->setGeometry(QRect(140, 160, 561, 31));
        label_7->setStyleSheet(rule_style);

        label_8 = new QLabel(about);
        label_8->setObjectName(QString::fromUtf8("label_8"));
        label_8->setGeometry(QRect(80, 220, 301, 91));
        label_8->setFont(body);
        label_8->setStyleSheet(body_style);
        label_8->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);

        // Texts are set only after every label exists.
        retranslateUi(about);

        // Connects the page's slots that are named after object names and signals, so the object
        // names set above matter.
        QMetaObject::connectSlotsByName(about);
    }

    void retranslateUi(QWidget* about)
    {
        about->setWindowTitle(QCoreApplication::translate("about", "ui_start", nullptr));
        label_2->setText(QCoreApplication::translate("about", "Velquin", nullptr));
        label_3->setText(QString());
        // Rich text with two links; the form does not set the label to open them.
        label_velquin->setText(QCoreApplication::translate(
            "about",
            "<html><head/><body>"
            "<p><span style=\" font-weight:600;\">仓库地址：</span>"
            "<a href=\"https://code.velquin.example/velquin/manager\">"
            "<span style=\" text-decoration: underline; "
            "color:#0000ff;\">code.velquin.example/velquin/manager</span></a></p>"
            "<p><span style=\" font-weight:600;\">官方网站：</span>"
            "<a href=\"https://www.velquin.example\">"
            "<span style=\" text-decoration: underline; color:#0000ff;\">www.velquin.example</span></a></p>"
            "</body></html>",
            nullptr));
        label_6->setText(QCoreApplication::translate("about", "联系作者", nullptr));
        label_7->setText(QString());
        // The empty last paragraph adds a blank line at the end of the block.
        label_8->setText(
            QCoreApplication::translate("about",
                                        "<html><head/><body>"
                                        "<p><span style=\" font-weight:600;\">作者：</span>Velquin 开发组</p>"
                                        "<p><span style=\" font-weight:600;\">邮箱：</span>dev@velquin.example</p>"
                                        "<p><span style=\" font-weight:600;\">Q Q：</span>未公开</p>"
                                        "<p><br/></p>"
                                        "</body></html>",
                                        nullptr));
    }
};

namespace Ui {
class about : public Ui_about {};
} // namespace Ui

QT_END_NAMESPACE
