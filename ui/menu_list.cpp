/*
 * Fills the form's name label and paints the icon as the icon label's background image.
 */
#include "ui/menu_list.h"

#include "ui/forms/ui_menu_list.h"

menu_list::menu_list(const QString& name, const QString& icon_path) : QWidget(nullptr), ui(new Ui::menu_list)
{
    ui->setupUi(this);
    ui->label_name->setText(name);
    ui->label_icon->setStyleSheet(QStringLiteral("QLabel{background-image:url(") + icon_path
                                  + QStringLiteral(");background-color:0;}"));
}

menu_list::~menu_list()
{
    delete ui;
}
