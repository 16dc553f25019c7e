#pragma once
// The about page: the product's repository and web site, and how to reach
// its developers. Its links open in the desktop's browser.

#include <QWidget>

namespace Ui {
class about;
}

class about : public QWidget {
    Q_OBJECT

public:
    about();
    ~about() override;

private:
    Ui::about* ui;
};
