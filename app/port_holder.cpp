/*
 * Finds which process listens on a TCP port through /proc. The IPv4 and IPv6 tables give the
 * socket inodes listening on that port, each written as "socket:[inode]", and each process's
 * descriptor links are compared against them. The first process found holding one gives its pid
 * and command name. busy_port_text turns the result into a user message.
 */
#include "app/port_holder.h"

#include "tarn/process.h"

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace {

constexpr const char* listen_state = "0A";

// Inodes of the sockets listening on `port` in one /proc/net table, whose
// lines read "sl local_address rem_address st tx:rx tr:when retrnsmt uid
// timeout inode ...", the local address as hex "ADDRESS:PORT".
void collect_listeners(const char* table, std::uint16_t port, std::set<std::string>& inodes)
{
    std::ifstream in(table);
    std::string line;
    // The first line holds column titles, not a socket.
    std::getline(in, line); // the header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        // A line with fewer than ten fields is skipped.
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
            continue;
        // The port follows the last colon, so "00000000:1F90" parses as hex 1F90, which is 8080.
        const auto colon = local.rfind(':');
        if (state != listen_state || colon == std::string::npos)
            continue;
        // An inode of "0" is skipped, and the stored text matches what readlink returns for a
        // socket descriptor.
        if (std::strtoul(local.c_str() + colon + 1, nullptr, 16) == port && inode != "0")
            inodes.insert("socket:[" + inode + "]");
    }
}

// Whether one of the process's descriptors is one of `sockets`; a process
// whose descriptors we may not read holds none.
bool holds_socket(std::uint32_t pid, const std::set<std::string>& sockets)
{
    const std::string fd_dir = "/proc/" + std::to_string(pid) + "/fd/";
    DIR* dir = opendir(fd_dir.c_str());
    if (dir == nullptr)
        return false;
    bool found = false;
    char target[PATH_MAX];
    while (const dirent* entry = readdir(dir)) {
        // Skips "." and "..".
        if (entry->d_name[0] == '.')
            continue;
        const ssize_t n = readlink((fd_dir + entry->d_name).c_str(), target, sizeof target);
        // readlink writes no terminating null, so n gives the length.
        if (n > 0 && sockets.count(std::string(target, static_cast<std::size_t>(n))) != 0) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

std::string command_name(std::uint32_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

} // namespace

port_holder find_port_holder(std::uint16_t port)
{
    port_holder holder;
    std::set<std::string> sockets;
    collect_listeners("/proc/net/tcp", port, sockets);
    collect_listeners("/proc/net/tcp6", port, sockets);
    // No listener means busy stays false and pid stays 0.
    if (sockets.empty())
        return holder;
    holder.busy = true;
    // The first matching process wins; when no descriptors can be read, busy stays true with pid
    // 0.
    for (const auto id : tarn::process_ids()) {
        if (holds_socket(id, sockets)) {
            holder.pid = id;
            holder.name = command_name(id);
            break;
        }
    }
    return holder;
}

std::string busy_port_text(std::uint16_t port, const port_holder& holder)
{
    const std::string prefix = "端口 " + std::to_string(port) + " 已被";
    // Either an unknown pid or an empty name gives the generic text.
    if (holder.pid == 0 || holder.name.empty())
        return prefix + "其他程序占用";
    return prefix + " " + holder.name + " (PID " + std::to_string(holder.pid) + ") 占用";
}
