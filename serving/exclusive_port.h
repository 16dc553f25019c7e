#pragma once
// Makes a server's port its own.

namespace httplib {
class Server;
}

namespace serving {

// The library sets SO_REUSEPORT by default, which lets a second server bind
// a port that is already taken; with this, that bind fails as it should.
void use_exclusive_port(httplib::Server& server);

} // namespace serving
