#pragma once
// The row action "开发": opens a site's web root in the code editor and
// makes the engine's Lua modules known to the editor's Lua support.

#include "app/website.h"

class QWidget;

// Runs the editor's launcher `code`, found on PATH, with the web root as its
// one argument and waits for it to return (no launcher is no error), then
// updates the web root's workspace settings. Tells the user, over
// `center_on`, only of a missing web root setting or a settings file that is
// not JSON.
void open_in_editor(entity::website& site, QWidget* center_on);
