/*
 * Answers every GET from a file tree on disk, with Last-Modified handling and base-URL
 * substitution in .json files. The constructor registers one catch-all handler. That handler wraps
 * answer_for in a callable, so an installed responder decides whether and when the file is read;
 * with no responder the answer is sent unchanged. bind must run before port() or base_url() give a
 * real port.
 */
#include "tools/download_server/tree_server.h"

#include "serving/confined_path.h"
#include "serving/content_type.h"
#include "serving/exclusive_port.h"
#include "tarn/file.h"

#include <sys/stat.h>

#include <ctime>
#include <optional>
#include <utility>

namespace fs = std::filesystem;

namespace download_server {
namespace {

const char* const http_date_format = "%a, %d %b %Y %H:%M:%S GMT";

std::string http_date(std::time_t time)
{
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[64];
    // strftime returns the number of characters written, and 0 when they do not fit, which gives
    // an empty string.
    return std::string(text, std::strftime(text, sizeof text, http_date_format, &parts));
}

std::optional<std::time_t> parse_http_date(const std::string& text)
{
    std::tm parts{};
    // The whole header must match the format; trailing text or a different date style yields
    // nothing, so the full file is sent.
    const char* end = strptime(text.c_str(), http_date_format, &parts);
    if (!end || *end != '\0')
        return std::nullopt;
    // timegm reads the parts as UTC, matching the GMT produced by http_date.
    return timegm(&parts);
}

std::time_t modification_time(const fs::path& file)
{
    struct stat info {};
    // A failed stat gives time 0, so Last-Modified shows the epoch.
    return stat(file.c_str(), &info) == 0 ? info.st_mtime : 0;
}

void replace_all(std::string& text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement that contains `from` is not
    // replaced again.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

void send_answer(tree_answer answer, httplib::Response& response)
{
    if (!answer.last_modified.empty())
        response.set_header("Last-Modified", answer.last_modified);
    response.status = answer.status;
    // A 304 answer carries no body; only the status and Last-Modified are set.
    if (answer.status != 304)
        response.set_content(std::move(answer.body), answer.type);
}

// fs::canonical throws when root does not exist, so main checks for a directory first.
tree_server::tree_server(fs::path root, responder respond) : root_(fs::canonical(root)), respond_(std::move(respond))
{
    serving::use_exclusive_port(http_);
    http_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        const auto answer = [this, &request] { return answer_for(request); };
        if (respond_)
            respond_(request, response, answer);
        else
            send_answer(answer(), response);
    });
}

bool tree_server::bind(int port)
{
    // bind_to_any_port returns the chosen port or -1; bind_to_port only reports success, so the
    // requested port is stored.
    if (port == 0)
        port_ = http_.bind_to_any_port("127.0.0.1");
    else
        port_ = http_.bind_to_port("127.0.0.1", port) ? port : -1;
    return port_ > 0;
}

std::string tree_server::base_url() const
{
    // The server listens on 127.0.0.1 only; the Host a client sends may lack
    // the port, so the catalogue's addresses are built from our own.
    return "http://127.0.0.1:" + std::to_string(port_);
}

tree_answer tree_server::answer_for(const httplib::Request& request) const
{
    tree_answer answer;
    // When confined_path gives no path the request is refused with 403 before the disk is looked
    // at.
    const auto file = serving::confined_path(root_, request.path);
    if (!file) {
        answer.status = 403;
        answer.body = "403 Forbidden\n";
    } else if (!fs::is_regular_file(*file)) {
        answer.status = 404;
        answer.body = "404 Not Found\n";
    } else {
        const std::time_t modified = modification_time(*file);
        answer.last_modified = http_date(modified);
        const auto since = parse_http_date(request.get_header_value("If-Modified-Since"));
        // Whole seconds are compared: a file modified at 1000 answers 304 to a date of 1000 or
        // later, and the full file to 999.
        if (since && modified <= *since)
            answer.status = 304;
        else {
            answer.body = tarn::read_all(file->string()).to_string();
            answer.type = serving::content_type(*file);
            // Only .json bodies are rewritten, after reading, so the file on disk keeps the
            // placeholder.
            if (file->extension() == ".json")
                replace_all(answer.body, "{{base_url}}", base_url());
        }
    }
    return answer;
}

} // namespace download_server
