#include "engine/http_server.h"

#include "engine/server_state.h"

#include <boost/asio.hpp>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace fs = std::filesystem;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace engine {
namespace {

// Connections beyond what the descriptors allow, with room for files,
// logs and sessions.
int connection_cap()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 100000;
    return static_cast<int>(std::max<rlim_t>(16, std::min<rlim_t>(limit.rlim_cur, 1 << 20) * 3 / 4));
}

} // namespace

http_server::impl::impl(const site_settings& s, site_log& l, fs::path core_dir)
    : site(s), log(l), io_threads(static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))),
      pool(
          s, l, std::move(core_dir),
          [this](std::chrono::milliseconds delay, std::function<void()> wake) {
              auto& context = loops[next_timer++ % loops.size()]->context;
              auto timer = std::make_shared<asio::steady_timer>(context, delay);
              timer->async_wait([timer, wake = std::move(wake)](error_code) { wake(); });
          },
          io_threads * 4, io_threads),
      connection_cap(engine::connection_cap())
{
    for (int i = 0; i < io_threads; ++i)
        loops.push_back(std::make_unique<io_loop>());
    spare_loop.runs_pages = false;
}

void http_server::impl::log_request(const request_facts& facts, const reply& r)
{
    std::string text = (facts.method.empty() ? std::string("-") : facts.method) + " "
        + (facts.target.empty() ? "-" : facts.target) + " " + std::to_string(r.status);
    if (!r.detail.empty())
        text += ": " + r.detail;
    log.write(r.type, std::move(text), facts);
}

io_loop& http_server::impl::loop_for_next_connection()
{
    // In turn, a loop whose thread runs no page now: a page that began
    // there may be one that cannot leave it (inside a coroutine of its
    // own). When every loop's thread is in a page, the spare loop.
    for (std::size_t tried = 0; tried < loops.size(); ++tried) {
        io_loop& loop = *loops[next_loop++ % loops.size()];
        if (!loop.in_page.load(std::memory_order_relaxed))
            return loop;
    }
    return spare_loop;
}

void http_server::impl::accept(port_entry& port)
{
    port.acceptor->async_accept([this, &port](error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || draining)
            return;
        if (ec == asio::error::no_descriptors || ec.value() == ENFILE || ec == asio::error::no_buffer_space
            || ec == asio::error::no_memory) {
            // Out of descriptors: accepting again at once would only spin.
            // The pending connections wait in the backlog meanwhile.
            if (accept_backoff_ms == 0)
                log.write(log_type::warn,
                          "cannot accept connections (" + ec.message()
                              + "): accepting paused until descriptors are free again");
            accept_backoff_ms = std::min(1000, std::max(50, accept_backoff_ms * 2));
            auto timer =
                std::make_shared<asio::steady_timer>(accept_context, std::chrono::milliseconds(accept_backoff_ms));
            timer->async_wait([this, &port, timer](error_code) {
                if (!draining)
                    accept(port);
            });
            return;
        }
        if (!ec && accept_backoff_ms != 0) {
            accept_backoff_ms = 0;
            log.write(log_type::info, "accepting connections again");
        }
        if (!ec && connections >= connection_cap) {
            static std::atomic<bool> logged{false};
            if (!logged.exchange(true))
                log.write(log_type::warn,
                          "the limit of " + std::to_string(connection_cap)
                              + " open connections is reached: new ones are closed at once");
            socket.close(ec);
        } else if (!ec) {
            // The loop is picked now that the connection is here, so that
            // one whose thread is inside a page since is passed over.
            io_loop& loop = loop_for_next_connection();
            const int fd = socket.release(ec);
            tcp::socket moved(loop.context);
            if (!ec)
                moved.assign(tcp::v4(), fd, ec);
            if (!ec)
                start_connection(*this, loop, port, std::move(moved));
            else if (fd >= 0)
                ::close(fd);
        }
        accept(port);
    });
}

http_server::http_server(const site_settings& site, site_log& log, fs::path core_dir)
    : impl_(std::make_unique<impl>(site, log, std::move(core_dir)))
{}

http_server::~http_server()
{
    // Threads that could not be stopped still use it: left to the process's end.
    if (!stop(std::chrono::seconds(1)))
        static_cast<void>(impl_.release());
}

bool http_server::open(std::string& error)
{
    for (const auto& domain : impl_->site.domains) {
        auto same = std::find_if(impl_->ports.begin(), impl_->ports.end(),
                                 [&](const auto& port) { return port->port == domain.port; });
        if (same == impl_->ports.end()) {
            impl_->ports.push_back(std::make_unique<port_entry>());
            impl_->ports.back()->port = domain.port;
            same = impl_->ports.end() - 1;
        }
        (*same)->domains.push_back(&domain);
    }
    for (auto& port : impl_->ports) {
        if (!load_certificates(*port, error))
            return false;
        const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port->port));
        port->acceptor = std::make_unique<tcp::acceptor>(impl_->accept_context);
        error_code ec;
        port->acceptor->open(endpoint.protocol(), ec);
        // A program a page starts (os.execute) must not keep the port.
        if (!ec)
            ::fcntl(port->acceptor->native_handle(), F_SETFD, FD_CLOEXEC);
        // Only against TIME_WAIT leftovers: a port that another server
        // listens on stays refused (no SO_REUSEPORT).
        if (!ec)
            port->acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
        if (!ec)
            port->acceptor->bind(endpoint, ec);
        if (!ec)
            port->acceptor->listen(asio::socket_base::max_listen_connections, ec);
        if (ec) {
            error = "cannot listen on 127.0.0.1:" + std::to_string(port->port) + ": " + ec.message();
            return false;
        }
    }
    return true;
}

void http_server::start()
{
    impl_->pool.start();
    for (auto& port : impl_->ports)
        impl_->accept(*port);
    std::vector<asio::io_context*> contexts{&impl_->spare_loop.context};
    for (auto& loop : impl_->loops)
        contexts.push_back(&loop->context);
    for (auto* context : contexts) {
        impl_->keep_running.push_back(asio::make_work_guard(*context));
        impl_->threads.emplace_back([this, context] {
            context->run();
            ++impl_->threads_ended;
        });
    }
    impl_->accept_thread = std::thread([this] { impl_->accept_context.run(); });
}

bool http_server::stop(std::chrono::milliseconds grace)
{
    if (impl_->stopped)
        return impl_->stopped_cleanly;
    impl_->stopped = true;
    const auto until = std::chrono::steady_clock::now() + grace;
    // No new connections; each one closes after the answer it is on.
    impl_->draining = true;
    asio::post(impl_->accept_context, [this] {
        for (auto& port : impl_->ports) {
            error_code ignored;
            port->acceptor->close(ignored);
        }
        impl_->accept_context.stop(); // with any back-off timer
    });
    if (impl_->accept_thread.joinable())
        impl_->accept_thread.join();
    // What is in progress may finish within most of the grace, then its
    // pages are stopped (their answers say 503).
    const auto answering = until - grace / 4;
    while (impl_->requests > 0 && std::chrono::steady_clock::now() < answering)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    };
    bool clean = impl_->pool.stop(std::max(left() / 2, std::chrono::milliseconds(1)));
    while (impl_->requests > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    impl_->spare_loop.context.stop();
    for (auto& loop : impl_->loops)
        loop->context.stop();
    // An I/O thread inside a page that does not return (a C function) is
    // left behind: the process ends around it.
    const auto end = std::chrono::steady_clock::now() + std::max(left(), std::chrono::milliseconds(100));
    while (impl_->threads_ended < static_cast<int>(impl_->threads.size()) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    clean = clean && impl_->threads_ended == static_cast<int>(impl_->threads.size());
    for (auto& thread : impl_->threads)
        if (clean)
            thread.join();
        else
            thread.detach();
    impl_->stopped_cleanly = clean;
    return clean;
}

std::vector<std::string> http_server::addresses() const
{
    std::vector<std::string> list;
    for (const auto& domain : impl_->site.domains)
        list.push_back((domain.https ? "https://" : "http://") + domain.name + ":" + std::to_string(domain.port) + "/");
    return list;
}

} // namespace engine
