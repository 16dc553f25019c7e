// A site's engine process: found, started and stopped by the path of the
// site's own engine copy (its links resolved); no process handle is kept.

#include "app/website.h"

#include "app/data_root.h"
#include "app/engine_log.h"
#include "app/port_holder.h"
#include "app/process_index.h"
#include "engine/contract.h"
#include "tarn/code_page.h"
#include "tarn/file.h"
#include "tarn/process.h"
#include "tarn/strings.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace entity {

namespace {

// Waits up to `limit` until no process runs `program` and none of `ids`
// lives: a dying process leaves the list by its program path as soon as its
// memory is gone, a moment before it has ended.
bool wait_until_ended(const std::string& program, const std::vector<std::uint32_t>& ids,
                      std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (tarn::find_processes(program).empty()
            && std::none_of(ids.begin(), ids.end(), [](std::uint32_t id) { return tarn::is_alive(id); }))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        tarn::sleep_ms(50);
    }
}

} // namespace

bool website::is_running(clock::time_point* as_of)
{
    const auto looked = clock::now();
    auto cached = cached_pid.load();
    if (cached != 0 && tarn::is_alive(static_cast<std::uint32_t>(cached))) {
        if (as_of != nullptr)
            *as_of = looked;
        return true;
    }
    clock::time_point scanned;
    const std::int64_t found = find_process_of(exe_path(), &scanned);
    // A launch on another thread meanwhile recorded a newer process.
    cached_pid.compare_exchange_strong(cached, found);
    if (as_of != nullptr)
        *as_of = scanned;
    return found != 0;
}

site_outcome website::end_engine()
{
    const std::string program = exe_path();
    std::vector<std::uint32_t> ids = tarn::find_processes(program);
    for (const auto id : ids)
        tarn::ask_to_end(id);
    bool ended = wait_until_ended(program, ids, stop_grace);
    if (!ended) {
        append_manager_line(config_dir(), "killed after " + std::to_string(stop_grace.count()) + " s");
        for (const auto id : tarn::find_processes(program)) {
            if (std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(id);
        }
        for (const auto id : ids)
            tarn::terminate(id);
        ended = wait_until_ended(program, ids, stop_grace);
    }
    if (!ended)
        return site_outcome::failed("无法结束网站进程");
    cached_pid = 0;
    std::lock_guard<std::mutex> lock(log_mutex_);
    log_db_.close();
    return site_outcome::done();
}

site_outcome website::stop()
{
    const claim owned = wait_claim(phase::stopping);
    return end_engine();
}

site_outcome website::retire()
{
    const claim owned = wait_claim(phase::stopping);
    site_outcome ended = end_engine();
    if (ended) {
        std::lock_guard<std::mutex> lock(guard_mutex_);
        retired_ = true;
    }
    return ended;
}

site_outcome website::start()
{
    const claim owned = wait_claim(phase::starting);
    if (retired())
        return site_outcome::failed("网站已删除");
    {
        std::lock_guard<std::mutex> lock(guard_mutex_);
        restarts_.reset();
    }
    std::remove(failure_path().c_str());
    site_outcome outcome = end_engine();
    if (outcome)
        outcome = launch();
    // A start that failed leaves the site in trouble, as the guard's give-up
    // does, until the next start.
    if (!outcome) {
        fail(outcome.reason);
        return outcome;
    }
    std::lock_guard<std::mutex> lock(guard_mutex_);
    decide_locked(true);
    return outcome;
}

site_outcome website::restart()
{
    return start();
}

site_outcome website::launch()
{
    const std::string engine = data_root() + "/core/velquin.exe";
    const std::string program = exe_path();
    // Every start runs the current engine, also after an engine update.
    tarn::clone_file(engine, program);
    if (!tarn::file_exists(engine))
        return site_outcome::failed("请点击 `设置中心` 安装Velquin");
    const std::string work_dir = tarn::utf8_to_local(site_dir().toUtf8().toStdString());
    if (!tarn::dir_exists(work_dir))
        return site_outcome::failed("网站目录不存在");
    // An engine on a taken port would only fail; the holder is named instead.
    for (const auto port : ports()) {
        const port_holder holder = find_port_holder(port);
        if (holder.busy)
            return site_outcome::failed(busy_port_text(port, holder), true);
    }
    // Without its log the engine still starts, writing nowhere.
    int output = open_engine_log(config_dir());
    if (output < 0)
        output = open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::uint64_t pid = 0;
    const bool launched = tarn::launch(program, work_dir, {engine::start_command, config_dir() + "/config.ini"}, false,
                                       false, nullptr, &pid, output);
    if (output >= 0)
        close(output);
    if (!launched)
        return site_outcome::failed("启动进程失败：" + tarn::local_to_utf8(program));
    cached_pid = static_cast<std::int64_t>(pid);
    append_manager_line(config_dir(), "started pid " + std::to_string(pid));
    {
        std::lock_guard<std::mutex> lock(guard_mutex_);
        started_at_ = clock::now();
    }
    return site_outcome::done();
}

} // namespace entity
