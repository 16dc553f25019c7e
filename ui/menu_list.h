#pragma once
// A section entry of the site editor's list: an icon and a name, placed into
// a list widget row by its owner.

#include <QString>
#include <QWidget>

namespace Ui {
class menu_list;
}

class menu_list : public QWidget {
    Q_OBJECT

public:
    menu_list(const QString& name, const QString& icon_path);
    ~menu_list() override;

private:
    Ui::menu_list* ui;
};
