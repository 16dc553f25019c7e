/*
 * Builds the shared form parts into the members of their classes; each setup function parents its
 * widgets to the widget it is given, so Qt's parent chain owns them. form_font and window_icon
 * serve every form. A list page needs setup_strip before setup_create_and_table, since the second
 * reuses the frame, horizontalLayout and verticalLayout made by the first. Whatever a form adds
 * between the two calls lands after the strip's spacer.
 */
#include "ui/forms/form_parts.h"

#include "ui/forms/form_styles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace form_parts {

QFont form_font()
{
    // A default QFont carries the application's font, so only the family changes. The size stays
    // the default, which is 9 points once use_form_fonts has run.
    QFont font;
    font.setFamily(QString::fromUtf8("微软雅黑"));
    return font;
}

const QIcon& window_icon()
{
    // Never destroyed: it may be used until the end of the process.
    static const QIcon* const icon = new QIcon(QStringLiteral(":/icon.png"));
    return *icon;
}

void title_bar::setup_title_bar(QWidget* dialog)
{
    frame_3 = new QFrame(dialog);
    frame_3->setObjectName(QString::fromUtf8("frame_3"));
    frame_3->setMinimumSize(QSize(0, 30));
    // 16777215 is Qt's largest widget size, so the bar stretches in width but stays 30 pixels
    // high, the same height as the close button.
    frame_3->setMaximumSize(QSize(16777215, 30));
    frame_3->setStyleSheet(QString::fromUtf8("border:0;\n"
                                             "margin:0;\n"
                                             "padding:0;\n"
                                             "background-color: #2580F7;"));
    frame_3->setFrameShape(QFrame::StyledPanel);
    frame_3->setFrameShadow(QFrame::Raised);

    horizontalLayout = new QHBoxLayout(frame_3);
    horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(10, 0, 0, 0);

    label_title = new QLabel(frame_3);
    label_title->setObjectName(QString::fromUtf8("label_title"));
    label_title->setFont(form_font());
    label_title->setStyleSheet(QString::fromUtf8("color: rgb(255, 255, 255);"));
    horizontalLayout->addWidget(label_title);

    // The expanding spacer takes the free width, pushing the close button to the bar's right edge.
    horizontalSpacer = new QSpacerItem(661, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);

    btn_close = new QPushButton(frame_3);
    btn_close->setObjectName(QString::fromUtf8("btn_close"));
    btn_close->setMinimumSize(QSize(30, 30));
    btn_close->setMaximumSize(QSize(30, 30));
    // The normal, hover and pressed states each swap in their own image.
    btn_close->setStyleSheet(
        QString::fromUtf8("QPushButton{border:0;background:none;background-image: url(:/btn_close_max_0.png);}\n"
                          "QPushButton:hover{background-image: url(:/btn_close_max_1.png);}\n"
                          "QPushButton:pressed{background-image: url(:/btn_close_max_2.png);}"));
    horizontalLayout->addWidget(btn_close);
}

void list_page::setup_strip(QWidget* page)
{
    verticalLayout = new QVBoxLayout(page);
    verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    frame = new QFrame(page);
    frame->setObjectName(QString::fromUtf8("frame"));
    frame->setMinimumSize(QSize(0, 35));
    frame->setMaximumSize(QSize(16777215, 35));
    frame->setStyleSheet(QString::fromUtf8(form_styles::top_strip));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);

    horizontalLayout = new QHBoxLayout(frame);
    horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
    horizontalLayout->setSpacing(10);
    // Leaves 10 pixels before the count line and 33 after the last widget of the strip, with 10
    // between widgets.
    horizontalLayout->setContentsMargins(10, 0, 33, 0);

    label_top = new QLabel(frame);
    label_top->setObjectName(QString::fromUtf8("label_top"));
    label_top->setFont(form_font());
    label_top->setStyleSheet(QString::fromUtf8("color: rgb(71, 71, 71);"));
    horizontalLayout->addWidget(label_top);

    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
}

void list_page::setup_create_and_table(QWidget* page)
{
    // Parented to the strip that setup_strip made; if this ran first, frame and both layouts would
    // still be unset.
    btn_create = new QPushButton(frame);
    btn_create->setObjectName(QString::fromUtf8("btn_create"));
    btn_create->setMinimumSize(QSize(70, 25));
    btn_create->setMaximumSize(QSize(16777215, 25));
    btn_create->setFont(form_font());
    btn_create->setStyleSheet(QString::fromUtf8(form_styles::text_button));
    QIcon create_icon;
    create_icon.addFile(QString::fromUtf8(":/icon_create_20_20.png"), QSize(), QIcon::Normal, QIcon::Off);
    btn_create->setIcon(create_icon);
    btn_create->setIconSize(QSize(15, 15));
    horizontalLayout->addWidget(btn_create);

    // The strip joins the page's layout only now, so it sits above the table added next.
    verticalLayout->addWidget(frame);

    tableWidget = new QTableWidget(page);
    tableWidget->setObjectName(QString::fromUtf8("tableWidget"));
    verticalLayout->addWidget(tableWidget);
}

void icon_and_name::setup_icon_and_name(QWidget* row, int right_margin, const QString& icon_style)
{
    horizontalLayout = new QHBoxLayout(row);
    horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
    horizontalLayout->setSpacing(10);
    // -1 leaves a margin to the style: top and bottom always, and the right margin when
    // right_margin is -1. The left margin is fixed at 30.
    horizontalLayout->setContentsMargins(30, -1, right_margin, -1);

    label_icon = new QLabel(row);
    label_icon->setObjectName(QString::fromUtf8("label_icon"));
    label_icon->setMinimumSize(QSize(35, 35));
    label_icon->setMaximumSize(QSize(35, 35));
    label_icon->setStyleSheet(icon_style);
    horizontalLayout->addWidget(label_icon);

    // Made without a parent; the addLayout call at the end adopts it into the row's layout.
    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(-1, 0, -1, 0);

    QFont name_font = form_font();
    name_font.setPointSize(10);
    name_font.setBold(false);
    // Weight 50 with setBold(false) keeps the name at normal weight; it is 10 points, beside a
    // second line at the default size.
    name_font.setWeight(50);
    label_name = new QLabel(row);
    label_name->setObjectName(QString::fromUtf8("label_name"));
    label_name->setFont(name_font);
    label_name->setStyleSheet(QString::fromUtf8("color: rgb(0, 0, 0);"));
    verticalLayout->addWidget(label_name);

    QFont second_font = form_font();
    second_font.setBold(false);
    second_font.setWeight(50);
    label_dir = new QLabel(row);
    label_dir->setObjectName(QString::fromUtf8("label_dir"));
    label_dir->setFont(second_font);
    label_dir->setStyleSheet(QString::fromUtf8("color: rgb(117, 117, 117);"));
    verticalLayout->addWidget(label_dir);

    horizontalLayout->addLayout(verticalLayout);
}

} // namespace form_parts
