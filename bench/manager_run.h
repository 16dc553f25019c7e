#pragma once
// What the benchmarks that run the whole manager share: registering the
// sites it will find (each logging into a log database of its own, some of
// them started with the stand-in engine), running it as a child process of
// the benchmark on the site list page, and reading that process's figures
// from /proc. False, 0 or a negative figure when a step fails.

#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace bench {

struct site_set {
    int sites = 100;
    // The first `running` sites are started.
    int running = 20;
    int entries_per_log = 10000;
};

// Registers the sites in a fresh data root under `home`, as the editor
// leaves them, each with its own copy of one log database, and starts the
// running ones. The registry database is closed afterwards, so that a
// manager started next loads it.
bool set_up_sites(const QTemporaryDir& home, const site_set& set);

// This program again, with these arguments; 0 when it could not start.
pid_t spawn_self(const char* self, const std::vector<std::string>& arguments);

// The manager through its own start-up; once its window is up, `on_ready`
// runs on its event loop with the main window. Returns the exit code.
int run_manager(int argc, char** argv, std::function<void(QWidget*)> on_ready);
// Clicks the main window's navigation entry named `text`.
void choose_entry(QWidget* main_window, const QString& text);

// Touches `file` once the measured process shows what is measured.
void mark_ready(const std::string& file);
// Waits up to `seconds` for `file`; whether it came.
bool wait_for_file(const std::string& file, int seconds = 60);

// User + system time of a process so far, in clock ticks; -1 when unknown.
long long cpu_ticks(pid_t pid);
// Its resident set in KiB; -1 when unknown.
long long rss_kib(pid_t pid);
// Ends a child process and reaps it.
void end_child(pid_t pid);

std::string load_average();

} // namespace bench
