/*
 * Records request heads through a loopback_tcp_server handler that reads one head, stores it and
 * sends a copy of the current answer. The mutex is shared between the handler threads and the test
 * thread. Static helpers then split a recorded head into its request line and headers.
 */
#include "tests/support/loopback_recorder.h"

namespace test_support {

namespace {

// For "GET / HTTP/1.1\r\nHost: a\r\nX: b\r\n\r\n" this gives {"Host: a", "X: b"}; it stops at the
// blank line or at a line with no CR LF after it.
std::vector<std::string> lines_after_first(const std::string& head)
{
    std::vector<std::string> lines;
    std::size_t start = head.find("\r\n");
    while (start != std::string::npos) {
        start += 2;
        const std::size_t end = head.find("\r\n", start);
        if (end == std::string::npos || end == start)
            break;
        lines.push_back(head.substr(start, end - start));
        start = end;
    }
    return lines;
}

} // namespace

loopback_recorder::loopback_recorder()
    : answer_("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"), server_([this](int fd, loopback_tcp_server&) {
          const std::string head = read_head(fd);
          std::string answer;
          {
              std::lock_guard<std::mutex> lock(mutex_);
              heads_.push_back(head);
              // The answer is copied under the lock so that a concurrent set_answer cannot change
              // it while it is being sent.
              answer = answer_;
          }
          send_text(fd, answer);
      })
{}

void loopback_recorder::set_answer(const std::string& response)
{
    std::lock_guard<std::mutex> lock(mutex_);
    answer_ = response;
}

std::vector<std::string> loopback_recorder::heads() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return heads_;
}

std::string loopback_recorder::last_head() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return heads_.empty() ? std::string() : heads_.back();
}

std::string loopback_recorder::request_line(const std::string& head)
{
    return head.substr(0, head.find("\r\n"));
}

std::string loopback_recorder::header(const std::string& head, const std::string& name, bool* found)
{
    for (const std::string& line : lines_after_first(head)) {
        // The match is case-sensitive: "Host" matches "Host: a" but not "host: a", nor a line
        // without a space after the colon.
        if (line.compare(0, name.size() + 2, name + ": ") == 0) {
            if (found)
                *found = true;
            return line.substr(name.size() + 2);
        }
    }
    if (found)
        *found = false;
    return {};
}

std::vector<std::string> loopback_recorder::header_names(const std::string& head)
{
    std::vector<std::string> names;
    for (const std::string& line : lines_after_first(head))
        names.push_back(line.substr(0, line.find(':')));
    return names;
}

} // namespace test_support
