/*
 * Builds the fixed 900 x 560 main window as a 2 x 2 grid. The 160-pixel navigation frame spans
 * both rows of column 0, the 80-pixel title frame fills row 0 of column 1, and tabWidget fills row
 * 1 below it. Inside the two frames, the logo, the notice line and the window buttons sit at
 * absolute positions, and frame_menu is an empty 160 x 470 area under the logo.
 * window_button_style supplies the three-state image rules for the two window buttons. setupUi
 * must run before retranslateUi.
 */
#pragma once
// Form of the main window: the navigation column with the logo on the left,
// the white title strip with the notice line and the window buttons, and the
// page area below it, inside a 5-pixel transparent margin for the shadow.

#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>

QT_BEGIN_NAMESPACE

class Ui_ui_main {
public:
    QGridLayout* gridLayout;
    QFrame* frame_2;
    QLabel* label;
    QFrame* frame_menu;
    QFrame* frame_3;
    QLabel* label_2;
    QLabel* label_3;
    QPushButton* btn_min;
    QPushButton* btn_close;
    QTabWidget* tabWidget;

    void setupUi(QWidget* ui_main)
    {
        if (ui_main->objectName().isEmpty())
            ui_main->setObjectName(QString::fromUtf8("ui_main"));
        ui_main->resize(900, 560);
        // Equal limits fix the window at 900 x 560; after the 5-pixel margins, the grid gets 890 x
        // 550.
        ui_main->setMinimumSize(QSize(900, 560));
        ui_main->setMaximumSize(QSize(900, 560));
        ui_main->setStyleSheet(QString());

        gridLayout = new QGridLayout(ui_main);
        gridLayout->setObjectName(QString::fromUtf8("gridLayout"));
        gridLayout->setSpacing(0);
        gridLayout->setContentsMargins(5, 5, 5, 5);

        frame_2 = new QFrame(ui_main);
        frame_2->setObjectName(QString::fromUtf8("frame_2"));
        frame_2->setMinimumSize(QSize(160, 0));
        frame_2->setMaximumSize(QSize(160, 16777215));
        // The #frame_2 id selector keeps these rounded corners and this fill on this frame alone;
        // a plain QFrame rule would also reach the logo label, which is a QFrame subclass.
        frame_2->setStyleSheet(QString::fromUtf8("QFrame#frame_2{\n"
                                                 "\tborder:none;\n"
                                                 "\tbackground-color: #F1EFF8;\n"
                                                 "\tborder-top-left-radius:5px;\n"
                                                 "\tborder-bottom-left-radius:5px;\n"
                                                 "}"));
        frame_2->setFrameShape(QFrame::StyledPanel);
        frame_2->setFrameShadow(QFrame::Raised);

        label = new QLabel(frame_2);
        label->setObjectName(QString::fromUtf8("label"));
        // The 120-pixel logo label at x 19 sits almost centred in the 160-pixel column, with 21
        // pixels to its right.
        label->setGeometry(QRect(19, 30, 120, 20));
        QFont logo_font;
        logo_font.setFamily(QString::fromUtf8("Arial Black"));
        logo_font.setPointSize(14);
        logo_font.setBold(true);
        logo_font.setWeight(75);
        label->setFont(logo_font);
        // The logo is drawn from the background image; the font and text colour only matter if
        // text is set, and retranslateUi clears it.
        label->setStyleSheet(QString::fromUtf8("color: rgb(20, 122, 255);\n"
                                               "background-image: url(:/logo.png);"));
        label->setAlignment(Qt::AlignCenter);

        frame_menu = new QFrame(frame_2);
        frame_menu->setObjectName(QString::fromUtf8("frame_menu"));
        // frame_menu starts at y 80, level with the bottom of the 80-pixel title strip; 80 + 470 =
        // 550 fills the grid's inner height.
        frame_menu->setGeometry(QRect(0, 80, 160, 470));
        frame_menu->setMinimumSize(QSize(160, 470));
        frame_menu->setMaximumSize(QSize(160, 470));
        frame_menu->setStyleSheet(QString::fromUtf8("QFrame#frame_menu{border:none;background-color: #F1EFF8;}"));
        frame_menu->setFrameShape(QFrame::StyledPanel);
        frame_menu->setFrameShadow(QFrame::Raised);

        // Row span 2 lets the navigation column run the full height beside both the title strip
        // and the tab area.
        gridLayout->addWidget(frame_2, 0, 0, 2, 1);

        frame_3 = new QFrame(ui_main);
        frame_3->setObjectName(QString::fromUtf8("frame_3"));
        // The title strip is fixed at 80 pixels high with free width, which leaves the tab area in
        // row 1 the remaining 470.
        frame_3->setMinimumSize(QSize(0, 80));
        frame_3->setMaximumSize(QSize(16777215, 80));
        frame_3->setStyleSheet(QString::fromUtf8("QFrame#frame_3{\n"
                                                 "\tborder:0;\n"
                                                 "\tmargin:0;\n"
                                                 "\tpadding:0;\n"
                                                 "\tbackground-color: #FFFFFF;\n"
                                                 "\tborder-top-right-radius:5px;\n"
                                                 "}"));
        frame_3->setFrameShape(QFrame::StyledPanel);
        frame_3->setFrameShadow(QFrame::Raised);

        label_2 = new QLabel(frame_3);
        label_2->setObjectName(QString::fromUtf8("label_2"));
        label_2->setGeometry(QRect(40, 23, 15, 15));
        label_2->setMinimumSize(QSize(15, 15));
        label_2->setMaximumSize(QSize(15, 15));
        label_2->setStyleSheet(QString::fromUtf8("background-image: url(:/horn.png);"));

        label_3 = new QLabel(frame_3);
        label_3->setObjectName(QString::fromUtf8("label_3"));
        label_3->setGeometry(QRect(61, 22, 391, 17));
        label_3->setStyleSheet(QString::fromUtf8("color: rgb(47, 47, 47);\n"
                                                 "font: 9pt \"微软雅黑\";\n"
                                                 "border:0;\n"
                                                 "margin:0;\n"
                                                 "padding:0;\n"
                                                 "background:none;"));
        label_3->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);

        btn_min = new QPushButton(frame_3);
        btn_min->setObjectName(QString::fromUtf8("btn_min"));
        // Window buttons: 664 + 25 = 689 leaves 6 pixels before btn_close at 695, which ends at
        // 720, 10 pixels short of the 730-pixel strip.
        btn_min->setGeometry(QRect(664, 14, 25, 25));
        btn_min->setMinimumSize(QSize(25, 25));
        btn_min->setMaximumSize(QSize(25, 25));
        // The object name doubles as the image prefix, so btn_min loads btn_min_0, btn_min_1 and
        // btn_min_2 from the resources.
        btn_min->setStyleSheet(window_button_style("btn_min"));
        btn_min->setIconSize(QSize(32, 32));

        btn_close = new QPushButton(frame_3);
        btn_close->setObjectName(QString::fromUtf8("btn_close"));
        btn_close->setGeometry(QRect(695, 14, 25, 25));
        btn_close->setMinimumSize(QSize(25, 25));
        btn_close->setMaximumSize(QSize(25, 25));
        btn_close->setStyleSheet(window_button_style("btn_close"));

        gridLayout->addWidget(frame_3, 0, 1, 1, 1);

        tabWidget = new QTabWidget(ui_main);
        tabWidget->setObjectName(QString::fromUtf8("tabWidget"));
        gridLayout->addWidget(tabWidget, 1, 1, 1, 1);

        retranslateUi(ui_main);

        // -1 is the value a QTabWidget without pages reports, and setupUi adds no pages.
        tabWidget->setCurrentIndex(-1);

        QMetaObject::connectSlotsByName(ui_main);
    }

    void retranslateUi(QWidget* ui_main)
    {
        ui_main->setWindowTitle(QCoreApplication::translate("ui_main", "ui_start", nullptr));
        label->setText(QString());
        label_2->setText(QString());
        label_3->setText(QCoreApplication::translate("ui_main", "Velquin常见问题合集", nullptr));
        btn_min->setText(QString());
        btn_close->setText(QString());
    }

private:
    // Borderless image button: <image>_0 normal, _1 under the mouse, _2 pressed.
    static QString window_button_style(const char* image)
    {
        // arg replaces every %1, so "btn_close" yields :/btn_close_0.png, :/btn_close_1.png and
        // :/btn_close_2.png for the normal, hover and pressed states.
        return QString::fromUtf8("QPushButton{border:0;background-image: url(:/%1_0.png);}\n"
                                 "QPushButton:hover{background-image: url(:/%1_1.png);}\n"
                                 "QPushButton:pressed{background-image: url(:/%1_2.png);}")
            .arg(QString::fromUtf8(image));
    }
};

namespace Ui {
class ui_main : public Ui_ui_main {};
} // namespace Ui

QT_END_NAMESPACE
