/*
 * setup_plain_table installs a custom header, one column per label, single whole-row selection, no
 * row numbers or grid, a styled scroll bar and stretched columns. setup_list_table adds the shared
 * table stylesheet and five empty rows on top.
 */
#include "ui/list_table.h"

#include "ui/CustomHeaderView.h"
#include "ui/forms/form_styles.h"
#include "ui/table_style.h"

#include <QHeaderView>
#include <QTableWidget>

void setup_plain_table(QTableWidget* table, const QStringList& labels)
{
    // Installed first, so the labels and the Stretch mode set below apply to the custom header.
    table->setHorizontalHeader(new CustomHeaderView(Qt::Horizontal, table));
    table->setColumnCount(labels.size());
    table->setHorizontalHeaderLabels(labels);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    style_vertical_scroll_bar(table);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

void setup_list_table(QTableWidget* table, const QStringList& labels)
{
    setup_plain_table(table, labels);
    table->setStyleSheet(QString::fromUtf8(form_styles::table));
    table->setRowCount(5);
}
