#pragma once
// A listening port and, when one of its domains speaks https, its TLS
// contexts: one per domain's certificate, picked by the name the client
// asks for (SNI). Made on the main thread before serving; read-only after.

#include "engine/site_config.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct port_entry {
    int port = 0;
    std::vector<const domain_settings*> domains;
    std::shared_ptr<boost::asio::ssl::context> tls;                            // the port speaks TLS when set
    std::map<std::string, std::shared_ptr<boost::asio::ssl::context>> by_name; // lower-case domain -> its certificate
    std::unique_ptr<boost::asio::ip::tcp::acceptor> acceptor;
};

// Loads the certificates of the port's https domains; false with `error`
// set when one cannot be loaded.
bool load_certificates(port_entry& port, std::string& error);

} // namespace engine
