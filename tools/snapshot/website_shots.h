#pragma once
// Shots of the site list with three sites, one of them running, of the site
// editor on each of its seven pages and of the delete confirmation. Needs the
// application object and a temporary HOME; replaces whatever sites earlier
// shots registered and removes its own at the end, ending the running one.

#include <QDir>

// Saves website_list.png, website_editor_<n>_<page>.png and
// website_delete_question.png in `out`; false when a step fails.
bool shoot_websites(const QDir& out);
