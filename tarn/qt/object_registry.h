#pragma once
// Process-wide map from a name to a widget, through which dialogs find the
// main window ("ui_main"). It does not own the widgets; entries are never
// removed.

#include <string>

class QWidget;

namespace tarn::qt {

void register_object(const std::string& name, QWidget* widget);
QWidget* find_object(const std::string& name);

} // namespace tarn::qt
