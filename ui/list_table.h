#pragma once
// The table of a list page (the site list, the module page), set up once its
// form is built: one whole row selected at a time, no grid and no row
// headers, columns stretched to the page, five placeholder rows until the
// page first fills it.

#include <QStringList>

class QTableWidget;

// One column per label, under the header that draws its own sections.
void setup_list_table(QTableWidget* table, const QStringList& labels);

// What the dialogs' tables share with the list pages' tables: the columns
// and header, whole-row single selection, no grid or row headers, stretched
// columns and the styled scroll bar; no style sheet and no rows.
void setup_plain_table(QTableWidget* table, const QStringList& labels);
