#pragma once
// Dialogs open over the main window: centre on centre, size unchanged, and
// the dialog belongs to the main window's window (its transient parent), so
// a compositor that places windows itself puts it there too.

class QWidget;

// Moves `widget` so that its centre lies on `center_on`'s and makes it a
// transient window of `center_on`'s native window once that exists; nothing
// when `center_on` is null.
void center_over(QWidget* widget, const QWidget* center_on);
