#pragma once
// The treatment every table's vertical scroll bar gets once its form is
// built: 10-pixel steps and the shared scroll-bar style sheet.

class QAbstractScrollArea;

void style_vertical_scroll_bar(QAbstractScrollArea* table);
