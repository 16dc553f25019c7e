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

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace entity {

bool website::is_running()
{
    const auto cached = static_cast<std::uint32_t>(cached_pid.load());
    if (cached != 0 && tarn::is_alive(cached))
        return true;
    cached_pid = find_process_of(exe_path());
    return cached_pid != 0;
}

site_outcome website::stop()
{
    // Cleared before, during and after the wait, so that a monitor pass
    // running meanwhile cannot leave the site marked for a restart.
    keep_running = false;
    const std::string program = exe_path();
    const auto killed = tarn::find_processes(program);
    for (const auto id : killed)
        tarn::terminate(id);
    keep_running = false;
    // A dying process leaves the list by its program path as soon as its
    // memory is gone, a moment before it has ended; both are waited for.
    const auto ended = [&killed] {
        return std::none_of(killed.begin(), killed.end(), [](std::uint32_t id) { return tarn::is_alive(id); });
    };
    bool gone = false;
    for (int look = 0; look < 30 && !gone; ++look) {
        gone = tarn::find_processes(program).empty() && ended();
        if (!gone)
            tarn::sleep_ms(500);
    }
    keep_running = false;
    if (gone) {
        std::lock_guard<std::mutex> lock(log_mutex_);
        log_db_.close();
        return site_outcome::done();
    }
    return site_outcome::failed("无法结束网站进程");
}

site_outcome website::start()
{
    {
        std::lock_guard<std::mutex> lock(guard_mutex_);
        restarts_.reset();
        failure_.clear();
    }
    return launch();
}

site_outcome website::restart()
{
    return start();
}

site_outcome website::launch()
{
    if (site_outcome stopped = stop(); !stopped)
        return stopped;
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
    append_manager_line(config_dir(), "started pid " + std::to_string(pid));
    {
        std::lock_guard<std::mutex> lock(guard_mutex_);
        started_at_ = clock::now();
    }
    keep_running = true;
    return site_outcome::done();
}

} // namespace entity
