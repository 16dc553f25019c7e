/*
 * Sets up the sites a measured manager finds, starts child copies of this program, and reads their
 * CPU time, memory and the machine load from /proc. set_up_sites writes one log database and
 * copies it to every other site, so building it costs once whatever the site count. A child
 * started with spawn_self marks its ready file (mark_ready) once it shows what is measured; the
 * parent waits for that file with wait_for_file, samples cpu_ticks and rss_kib, and ends the child
 * with end_child.
 */
#include "bench/manager_run.h"

#include "app/config_keys.h"
#include "app/registry_database.h"
#include "app/website_manager.h"
#include "bench/site_home.h"
#include "main/startup.h"
#include "tarn/file.h"
#include "tarn/qt/object_registry.h"
#include "tarn/strings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Passed to posix_spawn, so the child inherits this process's environment, including variables set
// with setenv before spawning.
extern char** environ;

namespace bench {

bool set_up_sites(const QTemporaryDir& temporary_home, const site_set& set)
{
    if (!prepare_site_home(temporary_home))
        return false;
    const QString home = temporary_home.path();
    const QString first_log = home + "/logs/1/log.db";
    QDir().mkpath(home + "/logs/1");
    if (!make_log_database(first_log.toStdString(), set.entries_per_log))
        return false;
    website_manager& registry = *website_manager::instance();
    for (int i = 1; i <= set.sites; ++i) {
        const auto site = registry.add(QString("site %1").arg(i));
        if (!site)
            return false;
        const QString web_root = home + "/web/" + QString::number(i);
        const QString log_dir = home + "/logs/" + QString::number(i);
        QDir().mkpath(web_root);
        QDir().mkpath(log_dir);
        // Site 1 already holds the original database; each later site gets a byte copy of it.
        if (i > 1 && !QFile::copy(first_log, log_dir + "/log.db"))
            return false;
        const QString domain = QString("site%1.test").arg(i);
        // Each site gets its own domain and port, so site 3 is site3.test on port 20003.
        site->save_config({{config_key::site_dir, web_root},
                           {config_key::domains, domain},
                           {config_key::domain_port(domain), QString::number(20000 + i)},
                           {config_key::log_enable, "1"},
                           {config_key::log_sqlite, "1"},
                           {config_key::log_dir, log_dir},
                           {config_key::log_name, "%Y%m%d.log"},
                           {config_key::watch_dog, "1"}});
        // Sites past `running` are registered and configured but never started.
        if (i > set.running)
            continue;
        if (const auto started = site->start(); !started) {
            std::fprintf(stderr, "start of site %d failed: %s\n", i, started.reason.c_str());
            return false;
        }
    }
    registry_database().close();
    return true;
}

pid_t spawn_self(const char* self, const std::vector<std::string>& arguments)
{
    std::vector<char*> args{const_cast<char*>(self)};
    for (const std::string& argument : arguments)
        args.push_back(const_cast<char*>(argument.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so `self` must be a usable path such as argv[0]. A pid of
    // 0 is never a child's, so it can signal failure.
    return posix_spawn(&pid, self, nullptr, nullptr, args.data(), environ) == 0 ? pid : 0;
}

int run_manager(int argc, char** argv, std::function<void(QWidget*)> on_ready)
{
    QApplication application(argc, argv);
    // Queued before the manager's start-up runs its event loop, so it fires at that loop's first
    // turn.
    QTimer::singleShot(0, [on_ready] { on_ready(tarn::qt::find_object("ui_main")); });
    return ::run_manager();
}

void choose_entry(QWidget* main_window, const QString& text)
{
    for (QPushButton* entry : main_window ? main_window->findChildren<QPushButton*>() : QList<QPushButton*>()) {
        // Clicks every button with this text; a null window clicks nothing.
        if (entry->text() == text)
            entry->click();
    }
}

void mark_ready(const std::string& file)
{
    std::ofstream(file) << "ready\n";
}

bool wait_for_file(const std::string& file, int seconds)
{
    const auto deadline = tarn::now_ms() + static_cast<std::uint64_t>(seconds) * 1000;
    while (!tarn::file_exists(file) && tarn::now_ms() < deadline)
        tarn::sleep_ms(50);
    // Checked once more after the deadline, so a file that arrives during the last sleep still
    // counts.
    return tarn::file_exists(file);
}

long long cpu_ticks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold spaces; the fields after it do not.
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    // Skips ") " so the stream begins at field 3: for "42 (a b) S 1 …" it begins at "S". A missing
    // process gives empty text and -1.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = -1, stime = -1;
    // Fields 3 onwards; utime and stime are fields 14 and 15.
    for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n == 14)
            utime = std::stoll(field);
        if (n == 15)
            stime = std::stoll(field);
    }
    return utime < 0 || stime < 0 ? -1 : utime + stime;
}

long long rss_kib(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atoll(line.c_str() + 6);
    }
    return -1;
}

void end_child(pid_t pid)
{
    kill(pid, SIGKILL);
    // Reaping stops the killed child from lingering as a zombie.
    waitpid(pid, nullptr, 0);
}

std::string load_average()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

} // namespace bench
