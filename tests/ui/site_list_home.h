#pragma once
// The site list page alone on a site home, made fresh for each test and
// shown: the main window's other pages play no part.

#include "tests/ui/website_test_home.h"
#include "ui/website.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <memory>

namespace website_test {

class site_list_home : public site_home {
protected:
    void SetUp() override
    {
        site_home::SetUp();
        list = std::make_unique<website>();
        // Only the rows in view of a page shown have their cells.
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    }

    void TearDown() override
    {
        list.reset();
        site_home::TearDown();
    }

    QTableWidget* table() { return list->findChild<QTableWidget*>("tableWidget"); }
    // The running switch in the row's last cell.
    QPushButton* status_switch(int row) { return table()->cellWidget(row, 2)->findChild<QPushButton*>("btn_status"); }

    std::unique_ptr<website> list;
};

} // namespace website_test
