/*
 * Builds a fixed 390 x 190 dialog in setupUi. A grid with 5-pixel margins holds the title bar from
 * the title_bar base in row 0 and a white frame in row 1. Inside the frame, the icon, the two text
 * labels and the two buttons sit at absolute coordinates rather than in a layout. setupUi must run
 * before retranslateUi, which writes to the base's label_title and btn_close and to every member
 * setupUi creates. Every visible text passes through QCoreApplication::translate under the context
 * "dialog_messagebox", so a loaded translator can replace it.
 */
#pragma once
// Form of the message box: blue title bar with the close button, white body
// with the icon, the content line, the grey description and two buttons.

#include "ui/forms/form_parts.h"
#include "ui/forms/form_styles.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

QT_BEGIN_NAMESPACE

class Ui_dialog_messagebox : public form_parts::title_bar {
public:
    QGridLayout* gridLayout;
    QFrame* frame;
    QLabel* label_icon;
    QLabel* label_content;
    QLabel* label_desc;
    QPushButton* btn_1;
    QPushButton* btn_2;

    void setupUi(QDialog* dialog_messagebox)
    {
        if (dialog_messagebox->objectName().isEmpty())
            dialog_messagebox->setObjectName(QString::fromUtf8("dialog_messagebox"));
        // Equal minimum and maximum sizes pin the dialog at 390 x 190, so the fixed child
        // geometries below never have to reflow.
        dialog_messagebox->resize(390, 190);
        dialog_messagebox->setMinimumSize(QSize(390, 190));
        dialog_messagebox->setMaximumSize(QSize(390, 190));
        dialog_messagebox->setWindowIcon(form_parts::window_icon());
        dialog_messagebox->setStyleSheet(QString());

        gridLayout = new QGridLayout(dialog_messagebox);
        gridLayout->setObjectName(QString::fromUtf8("gridLayout"));
        gridLayout->setSpacing(0);
        gridLayout->setContentsMargins(5, 5, 5, 5);

        // setup_title_bar has to run before the next line, because addWidget takes frame_3 as it
        // stands at that moment.
        setup_title_bar(dialog_messagebox);
        gridLayout->addWidget(frame_3, 0, 0, 1, 1);

        frame = new QFrame(dialog_messagebox);
        frame->setObjectName(QString::fromUtf8("frame"));
        // The QFrame type selector also matches QFrame subclasses such as QLabel, so the labels
        // placed in this frame pick up the white background as well.
        frame->setStyleSheet(QString::fromUtf8("QFrame{background-color:#FFFFFF;}"));
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setFrameShadow(QFrame::Raised);

        label_icon = new QLabel(frame);
        label_icon->setObjectName(QString::fromUtf8("label_icon"));
        // Geometries are relative to frame, not the dialog: the 45 x 45 icon at (50, 30) sits left
        // of the text column that starts at x = 110.
        label_icon->setGeometry(QRect(50, 30, 45, 45));
        // The image comes only from this style sheet, since retranslateUi clears the label's text;
        // showing another icon means replacing this sheet.
        label_icon->setStyleSheet(QString::fromUtf8("background-image: url(:/icon_success.png);"));

        QFont font1;
        font1.setFamily(QString::fromUtf8("微软雅黑"));
        font1.setPointSize(10);
        font1.setBold(false);
        font1.setWeight(50);
        label_content = new QLabel(frame);
        label_content->setObjectName(QString::fromUtf8("label_content"));
        label_content->setGeometry(QRect(110, 30, 251, 21));
        label_content->setFont(font1);
        label_content->setStyleSheet(QString::fromUtf8("color: rgb(0, 0, 0);"));

        QFont font2;
        font2.setFamily(QString::fromUtf8("微软雅黑"));
        font2.setBold(false);
        font2.setWeight(50);
        label_desc = new QLabel(frame);
        label_desc->setObjectName(QString::fromUtf8("label_desc"));
        // The description spans y 52 to 103, just under the content line that ends at 51 and above
        // the buttons at y = 110; word wrap with top alignment keeps longer text inside those 51
        // pixels.
        label_desc->setGeometry(QRect(110, 52, 251, 51));
        label_desc->setFont(font2);
        label_desc->setStyleSheet(QString::fromUtf8("color: rgb(117, 117, 117);"));
        label_desc->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
        label_desc->setWordWrap(true);

        const QFont font = form_parts::form_font();
        // One style string serves both buttons; the 13-pixel radius is half the buttons' 26-pixel
        // height, which rounds their ends fully.
        const QString button_style = form_styles::outlined_button("QPushButton{\n"
                                                                  "\tborder:1px solid #C5C5C5;\n"
                                                                  "\tborder-radius:13px;\n"
                                                                  "\tbackground-color: #FFFFFF;\n"
                                                                  "}\n");
        btn_1 = new QPushButton(frame);
        btn_1->setObjectName(QString::fromUtf8("btn_1"));
        // btn_1 ends at 206 + 75 = 281, leaving a 9-pixel gap before btn_2 at x 290.
        btn_1->setGeometry(QRect(206, 110, 75, 26));
        btn_1->setFont(font);
        btn_1->setStyleSheet(button_style);

        btn_2 = new QPushButton(frame);
        btn_2->setObjectName(QString::fromUtf8("btn_2"));
        btn_2->setGeometry(QRect(290, 110, 75, 26));
        btn_2->setFont(font);
        btn_2->setStyleSheet(button_style);

        gridLayout->addWidget(frame, 1, 0, 1, 1);

        // retranslateUi dereferences every member, so it can only run once all of them exist.
        retranslateUi(dialog_messagebox);

        // connectSlotsByName links slots named on_<objectName>_<signal> on the dialog, which is
        // why each widget gets a fixed object name.
        QMetaObject::connectSlotsByName(dialog_messagebox);
    }

    void retranslateUi(QDialog* dialog_messagebox)
    {
        dialog_messagebox->setWindowTitle(QCoreApplication::translate("dialog_messagebox", "ui_start", nullptr));
        label_title->setText(QCoreApplication::translate("dialog_messagebox", "Velquin提示", nullptr));
        btn_close->setText(QString());
        label_icon->setText(QString());
        label_content->setText(QCoreApplication::translate("dialog_messagebox", "Velquin提示", nullptr));
        label_desc->setText(QCoreApplication::translate("dialog_messagebox", "Velquin提示", nullptr));
        btn_1->setText(QCoreApplication::translate("dialog_messagebox", "确认", nullptr));
        btn_2->setText(QCoreApplication::translate("dialog_messagebox", "取消", nullptr));
    }
};

namespace Ui {
class dialog_messagebox : public Ui_dialog_messagebox {};
} // namespace Ui

QT_END_NAMESPACE
