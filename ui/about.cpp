/*
 * Sets up the about form and lets its label open links.
 */
#include "ui/about.h"

#include "ui/forms/ui_about.h"

about::about() : QWidget(nullptr), ui(new Ui::about)
{
    ui->setupUi(this);
    ui->label_velquin->setOpenExternalLinks(true);
}

about::~about()
{
    delete ui;
}
