#include "engine/http_server.h"

#include "engine/server_state.h"

#include <boost/asio.hpp>

#include <algorithm>

namespace fs = std::filesystem;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace engine {
namespace {

// One event loop per I/O thread, each with its share of the connections:
// no thread wakes another to hand it a ready socket.
std::vector<std::unique_ptr<asio::io_context>> make_contexts(int count)
{
    std::vector<std::unique_ptr<asio::io_context>> list;
    for (int i = 0; i < count; ++i)
        list.push_back(std::make_unique<asio::io_context>(1));
    return list;
}

} // namespace

http_server::impl::impl(const site_settings& s, site_log& l, fs::path core_dir)
    : site(s), log(l), io_threads(static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))),
      contexts(make_contexts(io_threads)),
      pool(
          s, l, std::move(core_dir),
          [this](std::chrono::milliseconds delay, std::function<void()> wake) {
              auto& context = *contexts[next_timer++ % contexts.size()];
              auto timer = std::make_shared<asio::steady_timer>(context, delay);
              timer->async_wait([timer, wake = std::move(wake)](error_code) { wake(); });
          },
          io_threads * 4, io_threads)
{}

void http_server::impl::log_request(const std::string& method, const std::string& target, const reply& r)
{
    std::string text = (method.empty() ? std::string("-") : method) + " " + (target.empty() ? "-" : target) + " "
        + std::to_string(r.status);
    if (!r.detail.empty())
        text += ": " + r.detail;
    log.write(r.type, std::move(text));
}

void http_server::impl::accept(port_entry& port)
{
    auto& context = *contexts[next_connection++ % contexts.size()];
    port.acceptor->async_accept(context.get_executor(), [this, &port](error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted)
            return;
        if (!ec)
            start_connection(*this, port, std::move(socket));
        accept(port);
    });
}

http_server::http_server(const site_settings& site, site_log& log, fs::path core_dir)
    : impl_(std::make_unique<impl>(site, log, std::move(core_dir)))
{}

http_server::~http_server()
{
    stop();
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
        port->acceptor = std::make_unique<tcp::acceptor>(*impl_->contexts.front());
        error_code ec;
        port->acceptor->open(endpoint.protocol(), ec);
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
    for (auto& context : impl_->contexts) {
        impl_->keep_running.push_back(asio::make_work_guard(*context));
        impl_->threads.emplace_back([raw = context.get()] { raw->run(); });
    }
}

void http_server::stop()
{
    if (impl_->stopped)
        return;
    impl_->stopped = true;
    // Pages first, so that none holds an I/O thread.
    impl_->pool.stop();
    for (auto& context : impl_->contexts)
        context->stop();
    for (auto& thread : impl_->threads)
        thread.join();
}

std::vector<std::string> http_server::addresses() const
{
    std::vector<std::string> list;
    for (const auto& domain : impl_->site.domains)
        list.push_back((domain.https ? "https://" : "http://") + domain.name + ":" + std::to_string(domain.port) + "/");
    return list;
}

} // namespace engine
