/*
 * Forwards each call to a backend made by the transfer module, and when no backend was made,
 * answers each call the way a failure would: false, nothing done, and ELIBACC from
 * last_error_code().
 */
#include "tarn/http_transport.h"

#include "tarn/transfer_module.h"

#include <cerrno>

namespace tarn {

namespace {

// The code every call leaves when the module is missing.
constexpr int no_module = ELIBACC;

} // namespace

http_transport::http_transport(http_transport_listener& listener, bool tls)
{
    // When transfer_module() gives null, backend_ stays null and every later call takes the
    // no-module path.
    if (const transfer_api* module = transfer_module())
        backend_ = module->make_transport(listener, tls);
}

http_transport::~http_transport()
{
    // stop() only asks the network thread to end and wait() joins it, so the thread has ended
    // before backend_ is destroyed.
    stop();
    wait();
}

bool http_transport::setup_tls_context(bool verify_peer, const std::string& ca_file)
{
    return backend_ && backend_->setup_tls_context(verify_peer, ca_file);
}

void http_transport::cleanup_tls_context()
{
    if (backend_)
        backend_->cleanup_tls_context();
}

void http_transport::set_auto_handshake(bool on)
{
    if (backend_)
        backend_->set_auto_handshake(on);
}

bool http_transport::start_handshake(const std::string& server_name)
{
    return backend_ && backend_->start_handshake(server_name);
}

bool http_transport::start(const std::string& host, std::uint16_t port)
{
    return backend_ && backend_->start(host, port);
}

void http_transport::stop()
{
    if (backend_)
        backend_->stop();
}

void http_transport::wait()
{
    if (backend_)
        backend_->wait();
}

bool http_transport::send_request(const std::string& method, const std::string& path,
                                  const std::vector<http_header_field>& headers, const char* body, std::size_t length)
{
    return backend_ && backend_->send_request(method, path, headers, body, length);
}

int http_transport::last_error_code() const
{
    // Without a module this is no_module even before any call, where a backend starts at 0.
    return backend_ ? backend_->last_error_code() : no_module;
}

} // namespace tarn
