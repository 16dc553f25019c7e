#pragma once
// A create from the provisional site on, and its end from the form on: the site editor's "确认" on a
// provisional site, its rules in their order and words, the leftover
// directory's question answered by --remove-leftover, and the store. The
// create and import commands both end here.
//
// Threads: the program's only thread.

#include "app/site_form_rules.h"
#include "app/website_manager.h"

#include <QCommandLineParser>

#include <functional>

namespace ctl {

// Opens the registry and runs `fill` on a new provisional site, as the
// window's create button makes one (its id names the defaults'
// directories). A failure removes the site again, as a dialog closed
// unsaved does. The exit status.
int with_provisional_site(website_manager& registry, bool json, const std::function<int(entity::website&)>& fill);

// Adds --remove-leftover.
void add_leftover_option(QCommandLineParser& parser);

// Checks `form` (named, on the provisional `site`) and stores it, with the
// engine's keys the form does not hold taken from `unshown` (an imported
// configuration): the exit status, a refusal printed. The caller removes
// the provisional site when this fails.
int check_and_store(website_manager& registry, entity::website& site, const site_form& form,
                    const QCommandLineParser& parser, bool json, const config_map& unshown = {});

} // namespace ctl
