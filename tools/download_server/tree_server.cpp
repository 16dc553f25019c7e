#include "tools/download_server/tree_server.h"

#include "tools/common/confined_path.h"
#include "tools/common/content_type.h"
#include "tools/common/exclusive_port.h"
#include "tools/common/whole_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>

namespace fs = std::filesystem;

namespace download_server {
namespace {

const char* const http_date_format = "%a, %d %b %Y %H:%M:%S GMT";
const std::size_t chunk_size = 16 * 1024;

std::string http_date(std::time_t time)
{
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[64];
    return std::string(text, std::strftime(text, sizeof text, http_date_format, &parts));
}

std::optional<std::time_t> parse_http_date(const std::string& text)
{
    std::tm parts{};
    const char* end = strptime(text.c_str(), http_date_format, &parts);
    if (!end || *end != '\0')
        return std::nullopt;
    return timegm(&parts);
}

std::time_t modification_time(const fs::path& file)
{
    struct stat info {};
    return stat(file.c_str(), &info) == 0 ? info.st_mtime : 0;
}

void replace_all(std::string& text, const std::string& from, const std::string& to)
{
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// `pause` waits the milliseconds it is given; false when the wait was cut
// short, which ends the answer.
void send_body(httplib::Response& response, std::string body, const std::string& type, const fault& faults,
               const std::function<bool(int)>& pause)
{
    if (!faults.truncate_at && !faults.chunked && !faults.announce && !faults.endless && !faults.drip) {
        response.set_content(body, type);
        return;
    }
    const auto content = std::make_shared<std::string>(std::move(body));
    if (faults.drip) {
        const auto [pieces, gap_ms] = *faults.drip;
        const std::size_t piece = std::max<std::size_t>(1, (content->size() + pieces - 1) / pieces);
        const auto next_piece = [content, piece, gap_ms = gap_ms, pause](std::size_t offset, std::size_t,
                                                                         httplib::DataSink& sink) {
            if (offset > 0 && !pause(gap_ms))
                return false;
            return sink.write(content->data() + offset, std::min(piece, content->size() - offset));
        };
        response.set_content_provider(content->size(), type, next_piece);
        return;
    }
    if (faults.endless) {
        const auto next_round = [content](std::size_t offset, httplib::DataSink& sink) {
            if (content->empty())
                return false;
            const std::size_t at = offset % content->size();
            return sink.write(content->data() + at, std::min(chunk_size, content->size() - at));
        };
        response.set_chunked_content_provider(type, next_round);
        return;
    }
    if (faults.announce) {
        const auto next_part = [content](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            if (offset >= content->size())
                return false; // closes the connection short of the claim
            return sink.write(content->data() + offset, std::min(length, content->size() - offset));
        };
        response.set_content_provider(static_cast<std::size_t>(*faults.announce), type, next_part);
        return;
    }
    const std::size_t limit = std::min(faults.truncate_at.value_or(content->size()), content->size());
    const bool whole = limit == content->size();
    if (faults.chunked) {
        const auto next_chunk = [content, limit, whole](std::size_t offset, httplib::DataSink& sink) {
            if (offset < limit)
                return sink.write(content->data() + offset, std::min(chunk_size, limit - offset));
            if (!whole)
                return false; // closes the connection before the last chunk
            sink.done();
            return true;
        };
        response.set_chunked_content_provider(type, next_chunk);
        return;
    }
    // Content-Length announces the whole body; the connection closes after
    // `limit` bytes.
    const auto next_part = [content, limit](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        if (offset >= limit)
            return false;
        return sink.write(content->data() + offset, std::min(length, limit - offset));
    };
    response.set_content_provider(content->size(), type, next_part);
}

} // namespace

tree_server::tree_server(fs::path root, fault_rules faults) : root_(fs::canonical(root)), faults_(std::move(faults))
{
    tools::use_exclusive_port(http_);
    http_.Get(".*",
              [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); });
}

bool tree_server::bind(int port)
{
    if (port == 0)
        port_ = http_.bind_to_any_port("127.0.0.1");
    else
        port_ = http_.bind_to_port("127.0.0.1", port) ? port : -1;
    return port_ > 0;
}

void tree_server::end_delays()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
}

bool tree_server::delay(int milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return !wake_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return ending_; });
}

std::string tree_server::base_url() const
{
    // The server listens on 127.0.0.1 only; the Host a client sends may lack
    // the port, so the catalogue's addresses are built from our own.
    return "http://127.0.0.1:" + std::to_string(port_);
}

void tree_server::handle(const httplib::Request& request, httplib::Response& response)
{
    const fault faults = faults_.for_path(request.path);
    if (faults.delay_ms && !delay(*faults.delay_ms)) {
        response.status = 503;
        return;
    }

    int status = 200;
    std::string body;
    std::string type = "text/plain; charset=utf-8";
    const auto file = tools::confined_path(root_, request.path);
    if (!file) {
        status = 403;
        body = "403 Forbidden\n";
    } else if (!fs::is_regular_file(*file)) {
        status = 404;
        body = "404 Not Found\n";
    } else {
        const std::time_t modified = modification_time(*file);
        response.set_header("Last-Modified", http_date(modified));
        const auto since = parse_http_date(request.get_header_value("If-Modified-Since"));
        if (since && modified <= *since)
            status = 304;
        else {
            body = tools::read_whole_file(*file).value_or(std::string());
            type = tools::content_type(*file);
            if (file->extension() == ".json")
                replace_all(body, "{{base_url}}", base_url());
        }
    }

    if (faults.status)
        status = *faults.status;
    if (faults.corrupt)
        std::for_each(body.begin() + static_cast<std::ptrdiff_t>(body.size() / 2), body.end(),
                      [](char& c) { c = static_cast<char>(~c); });
    for (const auto& [name, value] : faults.headers)
        response.set_header(name, value);
    response.status = status;
    if (status != 304)
        send_body(response, std::move(body), type, faults, [this](int milliseconds) { return delay(milliseconds); });
}

} // namespace download_server
