#pragma once
// Dialogs open over the main window: centre on centre, size unchanged.

class QWidget;

// Moves `widget` so that its centre lies on `center_on`'s; nothing when
// `center_on` is null.
void center_over(QWidget* widget, const QWidget* center_on);
