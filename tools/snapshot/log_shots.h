#pragma once
// Shots of the dashboard with numbers and of the log viewer with entries of
// every type, over two sites whose log databases are written here. Needs the
// application object and a temporary HOME.

#include <QDir>

// Registers the sites and saves dashboard_with_numbers.png and
// log_viewer.png in `out`; false when a step fails.
bool shoot_logs(const QDir& out);
