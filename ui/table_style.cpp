/*
 * Makes a table's vertical scroll bar move 10 pixels per step and styles it from the resource
 * scrollbar.css.
 */
#include "ui/table_style.h"

#include <QAbstractScrollArea>
#include <QFile>
#include <QScrollBar>
#include <QString>

void style_vertical_scroll_bar(QAbstractScrollArea* table)
{
    table->verticalScrollBar()->setSingleStep(10);
    QFile css(QStringLiteral("://scrollbar.css"));
    css.open(QIODevice::ReadOnly);
    table->verticalScrollBar()->setStyleSheet(QString::fromUtf8(css.readAll()));
}
