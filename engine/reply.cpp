/*
 * Small helpers for building replies: a per-thread cached Date value, a plain-text reply, and the
 * HTTP/1.1 status line.
 */
#include "engine/reply.h"

#include "engine/static_file.h"

#include <boost/beast/http/status.hpp>

#include <ctime>

namespace engine {

const std::string& date_now()
{
    // Thread-local, so no locking is needed; the text is rebuilt only when the second changes.
    thread_local std::time_t made = 0;
    thread_local std::string text;
    const std::time_t now = std::time(nullptr);
    if (now != made) {
        made = now;
        text = http_date(now);
    }
    return text;
}

reply text_reply(int status, const std::string& text, std::string detail)
{
    reply r;
    r.status = status;
    r.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    r.body = text + "\n";
    r.detail = std::move(detail);
    return r;
}

std::string status_line(int status)
{
    // The reason phrase comes from Beast's standard table, for example "Not Found" for 404.
    const auto reason = boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(status));
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason.data(), reason.size()) + "\r\n";
}

} // namespace engine
