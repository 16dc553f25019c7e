#pragma once
// First cell of a site list row: the site's name above its web root.

#include <QWidget>

#include <cstdint>

namespace Ui {
class website_name_dir;
}

class website_name_dir : public QWidget {
    Q_OBJECT

public:
    // Fills the labels from the registry's record for the id.
    explicit website_name_dir(std::int32_t site_id);
    ~website_name_dir() override;

private:
    Ui::website_name_dir* ui;
};
