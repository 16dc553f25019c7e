#pragma once
// Who already listens on a TCP port, so that a start can name the holder
// instead of launching an engine that fails: the listening sockets of
// /proc/net/tcp and /proc/net/tcp6 (any address, IPv4 or IPv6), then the
// process whose /proc/<pid>/fd holds one of their socket inodes.
//
// Any thread; reads /proc only. Processes of other users cannot be looked
// into: a port they hold is busy with an unknown holder.

#include <cstdint>
#include <string>

struct port_holder {
    bool busy = false;
    std::uint32_t pid = 0; // 0 when the holder cannot be seen
    std::string name;      // its command name, from /proc/<pid>/comm
};

port_holder find_port_holder(std::uint16_t port);

// "端口 8080 已被 nginx (PID 1234) 占用", or "端口 8080 已被其他程序占用" when
// the holder is unknown; UTF-8.
std::string busy_port_text(std::uint16_t port, const port_holder& holder);
