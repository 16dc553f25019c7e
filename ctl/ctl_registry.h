#pragma once
// The command line's view of the data root: start-up's data root steps
// (core/, site/, data.db with its table) without the window's lock or
// monitor, the registry read once, and a site found by its name.
//
// Threads: the program's only thread.

#include "app/website_manager.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace ctl {

// Opens the data root and reads the registry into `registry`; false with
// the reason printed (plain or JSON).
bool open_registry(website_manager& registry, bool json);

// The registered site of that name; null, with "未找到网站" and the name
// printed, when there is none.
std::shared_ptr<entity::website> find_site(website_manager& registry, const QString& name, bool json);

// For the commands on one site: the registry opened and the site the one
// argument names; null with `status` set and the reason printed otherwise.
std::shared_ptr<entity::website> named_site(website_manager& registry, const QStringList& arguments, bool json,
                                            int& status);

} // namespace ctl
