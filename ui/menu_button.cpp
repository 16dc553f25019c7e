/*
 * Draws a navigation entry in one of two whole-button style sheets and keeps the separately styled
 * icon label in step with the button's background. set_selected swaps the sheet and the icon. The
 * enter and leave handlers repaint only the icon label: the normal sheet's hover rule already
 * turns the button white, so the icon's background must follow it. The owner has to call
 * set_selected for either sheet to apply.
 */
#include "ui/menu_button.h"

#include "ui/forms/ui_menu_button.h"

namespace {

// The selected style's 66-pixel padding plus its 4-pixel border puts the text
// where the normal style's 70-pixel padding does.
const char* const selected_style = "QPushButton{"
                                   "text-align:left;border:none;margin:0;background-image:none;"
                                   "font:10pt \"微软雅黑\";padding-left:66px;color:#0076FF;"
                                   "border-left:4px solid #0076FF;background-color:#FFFFFF;"
                                   "}";

const char* const normal_style = "QPushButton{"
                                 "text-align:left;border:none;margin:0;background-image:none;"
                                 "font:10pt \"微软雅黑\";padding-left:70px;color:#697086;"
                                 "background-color:#F1EFF8;"
                                 "}"
                                 "QPushButton:hover{color:#0076FF;background-color:#FFFFFF;}";

} // namespace

// `selected` starts false, but no sheet is applied here, so the button shows the form's own style
// until the owner calls set_selected.
menu_button::menu_button(const QString& selected_icon, const QString& normal_icon)
    : QPushButton(nullptr), ui(new Ui::menu_button), selected(false), selected_icon(selected_icon),
      normal_icon(normal_icon)
{
    ui->setupUi(this);
}

menu_button::~menu_button()
{
    // The generated form object belongs to the button alone.
    delete ui;
}

void menu_button::set_selected(bool value)
{
    selected = value;
    if (selected) {
        setStyleSheet(QString::fromUtf8(selected_style));
        style_icon(selected_icon, QStringLiteral("#FFFFFF"));
    } else {
        // Unlike style_icon, this sets only the image and no background colour.
        ui->label_icon->setStyleSheet(QStringLiteral("QLabel{background-image:url(%1)}").arg(normal_icon));
        setStyleSheet(QString::fromUtf8(normal_style));
    }
}

void menu_button::enterEvent(QEvent*)
{
    // Hovering keeps the icon that matches the state; the background turns white either way,
    // matching the white of both the hover rule and the selected sheet.
    style_icon(selected ? selected_icon : normal_icon, QStringLiteral("#FFFFFF"));
}

void menu_button::leaveEvent(QEvent*)
{
    // A selected button stays white after the mouse leaves, so its icon keeps the white background
    // that enterEvent or set_selected gave it.
    if (!selected)
        style_icon(normal_icon, QStringLiteral("#F1EFF8"));
}

void menu_button::style_icon(const QString& icon, const QString& background)
{
    ui->label_icon->setStyleSheet(
        QStringLiteral("QLabel{background:none;background-image:url(%1);background-color:%2;}").arg(icon, background));
}
