#pragma once
// An entry of the main window's navigation: a button with a text and an icon
// that shows whether it is the current entry and reacts to hovering. Which
// entry is current, and what a click does, its owner decides.

#include <QPushButton>
#include <QString>

namespace Ui {
class menu_button;
}

class menu_button : public QPushButton {
    Q_OBJECT

public:
    // Icon resource paths for the selected (blue) and the normal (grey) state.
    menu_button(const QString& selected_icon, const QString& normal_icon);
    ~menu_button() override;

    void set_selected(bool value);
    bool is_selected() const { return selected; }

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The icon label's background follows the button's: white when selected
    // or under the mouse, the navigation grey otherwise.
    void style_icon(const QString& icon, const QString& background);

    Ui::menu_button* ui;
    bool selected;
    QString selected_icon;
    QString normal_icon;
};
