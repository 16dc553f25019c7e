/*
 * Installs a socket-option callback on an httplib server so that its listening socket is set up
 * with SO_REUSEADDR alone.
 */
#include "serving/exclusive_port.h"

#include <httplib.h>

#include <sys/socket.h>

namespace serving {

void use_exclusive_port(httplib::Server& server)
{
    // The callback runs on the server's socket before it is bound; the result of setsockopt is not
    // looked at.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
}

} // namespace serving
