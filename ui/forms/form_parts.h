#pragma once
// Parts that several forms build alike. Each part is a base of the forms
// that show it, so that its widgets stay named members of the form, built in
// the form's own setupUi where the part stands.

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QString>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace form_parts {

// "微软雅黑" at the application's default size.
QFont form_font();

// The program's icon, which the forms of windows name as their window icon
// (the main window takes it once first painted): read once, then shared,
// since reading it again for each row of a long list made up a large part
// of the start-up.
const QIcon& window_icon();

// A dialog's blue title bar: the title on the left, the close button on the
// right. The form places frame_3 in its own layout.
class title_bar {
public:
    QFrame* frame_3;
    QHBoxLayout* horizontalLayout;
    QLabel* label_title;
    QSpacerItem* horizontalSpacer;
    QPushButton* btn_close;

protected:
    void setup_title_bar(QWidget* dialog);
};

// A list page: the strip with the count line on the left and the create
// button on the right (the form may add its own widgets in between), and the
// table below it filling the page.
class list_page {
public:
    QVBoxLayout* verticalLayout;
    QFrame* frame;
    QHBoxLayout* horizontalLayout;
    QLabel* label_top;
    QSpacerItem* horizontalSpacer;
    QPushButton* btn_create;
    QTableWidget* tableWidget;

protected:
    // The page's layout and the strip up to the spacer after the count line.
    void setup_strip(QWidget* page);
    // The create button that ends the strip, then the table.
    void setup_create_and_table(QWidget* page);
};

// A table row that starts with an icon beside a black name over a grey
// second line.
class icon_and_name {
public:
    QHBoxLayout* horizontalLayout;
    QLabel* label_icon;
    QVBoxLayout* verticalLayout;
    QLabel* label_name;
    QLabel* label_dir;

protected:
    // The row's layout, with `right_margin` (-1: the style's), then the
    // icon in `icon_style` and the two lines.
    void setup_icon_and_name(QWidget* row, int right_margin, const QString& icon_style);
};

} // namespace form_parts
