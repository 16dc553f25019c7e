#pragma once
// The end of a create, from the form on: the site editor's "确认" on a
// provisional site, its rules in their order and words, the leftover
// directory's question answered by --remove-leftover, and the store. The
// create and import commands both end here.
//
// Threads: the program's only thread.

#include "app/site_form_rules.h"
#include "app/website_manager.h"

#include <QCommandLineParser>

namespace ctl {

// Adds --remove-leftover.
void add_leftover_option(QCommandLineParser& parser);

// Checks `form` (named, on the provisional `site`) and stores it: the exit
// status, a refusal printed. The caller removes the provisional site when
// this fails.
int check_and_store(website_manager& registry, entity::website& site, const site_form& form,
                    const QCommandLineParser& parser, bool json);

} // namespace ctl
