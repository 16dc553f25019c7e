// The tables' header view: a pressed section keeps normal weight; a press
// beside the sections touches no header data.

#include "tests/support/gui_test.h"
#include "ui/CustomHeaderView.h"

#include <QFont>
#include <QTableWidget>
#include <QTest>

#include <memory>

namespace {

using test_support::gui_test;

// Fixture with a three-column, two-row table whose horizontal header is a CustomHeaderView, each
// section 100 pixels wide so that points within sections can be computed.
class custom_header_view : public gui_test {
protected:
    void SetUp() override
    {
        gui_test::SetUp();
        table.reset(new QTableWidget);
        table->setColumnCount(3);
        table->setRowCount(2);
        table->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("域名"), QStringLiteral("状态")});
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        // The table takes over the header through setHorizontalHeader, so header stays a plain
        // pointer that ends with the table.
        header = new CustomHeaderView(Qt::Horizontal, table.get());
        table->setHorizontalHeader(header);
        // Otherwise the last section would stretch over the free space that the press-beside test
        // clicks on.
        header->setStretchLastSection(false);
        for (int section = 0; section < 3; ++section)
            header->resizeSection(section, 100);
        table->resize(600, 200);
        table->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(table.get()));
    }

    QVariant font_data(int section) const { return table->model()->headerData(section, Qt::Horizontal, Qt::FontRole); }

    QPoint section_point(int section) const
    {
        // Adding 50 pixels to a section's start lands in its middle, given 100-pixel sections.
        return QPoint(header->sectionViewportPosition(section) + 50, header->height() / 2);
    }

    // Made once the application exists.
    std::unique_ptr<QTableWidget> table;
    CustomHeaderView* header = nullptr;
};

TEST_F(custom_header_view, clicked_section_keeps_normal_weight)
{
    QFont bold_large;
    bold_large.setBold(true);
    bold_large.setPointSize(13);
    // Section 1 starts bold at 13 points so the test can tell a press drops the weight but keeps
    // the size; section 0 starts with no font data.
    table->model()->setHeaderData(1, Qt::Horizontal, bold_large, Qt::FontRole);

    for (int section : {0, 1}) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, section_point(section));
        const QVariant data = font_data(section);
        ASSERT_EQ(data.userType(), QMetaType::QFont) << "section " << section;
        // 50 is the normal, non-bold weight on this QFont weight scale.
        EXPECT_EQ(data.value<QFont>().weight(), 50) << "section " << section;
    }
    EXPECT_EQ(font_data(1).value<QFont>().pointSize(), 13);
    // Section 2 was never pressed, so it still carries no font data at all.
    EXPECT_FALSE(font_data(2).isValid());
}

TEST_F(custom_header_view, press_beside_the_last_section_changes_no_header_data)
{
    // x 450 is right of the three sections, which end at 300 in the 600-wide table.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(450, header->height() / 2));
    for (int section = 0; section < 3; ++section)
        EXPECT_FALSE(font_data(section).isValid()) << "section " << section;
}

} // namespace
