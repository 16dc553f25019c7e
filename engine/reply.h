#pragma once
// What goes back for one request: the status, headers and a body in memory
// or a part of an open file (closed with the reply), and how it is logged.
// Plain data, owned by one connection on its I/O thread.

#include "engine/page.h"
#include "engine/site_log.h"

#include <cstdint>
#include <string>
#include <utility>

#include <unistd.h>

namespace engine {

// What goes back for one request: headers and a body in memory, or a part
// of an open file.
struct reply {
    int status = 200;
    field_list headers;
    std::string body;
    int fd = -1;
    std::uint64_t offset = 0;
    std::uint64_t length = 0; // of the file part
    std::uint64_t content_length = 0;
    bool close = false;
    std::uint64_t bytes = 0; // head and body, as sent
    std::string detail;      // for the log row
    log_type type = log_type::info;

    reply() = default;
    reply(reply&& other) noexcept { *this = std::move(other); }
    reply& operator=(reply&& other) noexcept
    {
        if (this != &other) {
            release();
            status = other.status;
            headers = std::move(other.headers);
            body = std::move(other.body);
            fd = std::exchange(other.fd, -1);
            offset = other.offset;
            length = other.length;
            content_length = other.content_length;
            close = other.close;
            bytes = other.bytes;
            detail = std::move(other.detail);
            type = other.type;
        }
        return *this;
    }
    ~reply() { release(); }
    void release()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

// A plain-text reply: "404 Not Found" and the row's detail.
reply text_reply(int status, const std::string& text, std::string detail = {});

// "HTTP/1.1 200 OK\r\n".
std::string status_line(int status);

// The Date header, made once a second per thread.
const std::string& date_now();

} // namespace engine
