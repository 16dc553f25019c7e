#include "ui/website_name_dir.h"

#include "app/website_manager.h"
#include "ui/forms/ui_website_name_dir.h"

website_name_dir::website_name_dir(std::int32_t site_id) : QWidget(nullptr), ui(new Ui::website_name_dir)
{
    ui->setupUi(this);
    const auto site = website_manager::instance()->find(site_id);
    // A site removed since the list was copied shows an empty cell until the
    // rebuild that follows its removal.
    ui->label_name->setText(site ? site->name : QString());
    ui->label_dir->setText(site ? site->site_dir() : QString());
}

website_name_dir::~website_name_dir()
{
    delete ui;
}
