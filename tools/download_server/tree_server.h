#pragma once
// Serves a download tree (velquin/info.json, the engine package,
// module/module.json, module archives and icons) over HTTP on 127.0.0.1.
//
// Every file carries Last-Modified and is answered with 304 when the
// request's If-Modified-Since is not older. In .json files the text
// "{{base_url}}" becomes "http://127.0.0.1:<port>", so the catalogue's
// absolute URLs point back at this server whatever port it got. Requests
// are answered on the HTTP library's threads; nothing here locks.

#include <httplib.h>

#include <filesystem>
#include <functional>
#include <string>

namespace download_server {

// What the tree holds for one request.
struct tree_answer {
    int status = 200;
    std::string body;
    std::string type = "text/plain; charset=utf-8";
    std::string last_modified; // empty when no file answers
};

// Puts an answer into the response as it is.
void send_answer(tree_answer answer, httplib::Response& response);

class tree_server {
public:
    // Answers one request, given the tree's answer, worked out when called.
    using responder = std::function<void(const httplib::Request& request, httplib::Response& response,
                                         const std::function<tree_answer()>& answer)>;

    // Without a responder, every answer is sent as it is.
    explicit tree_server(std::filesystem::path root, responder respond = nullptr);

    // Takes `port` on 127.0.0.1, or a free one when it is 0; false when the
    // port cannot be had.
    bool bind(int port);
    int port() const { return port_; }
    httplib::Server& http() { return http_; }

private:
    tree_answer answer_for(const httplib::Request& request) const;
    std::string base_url() const;

    std::filesystem::path root_; // canonical
    responder respond_;
    httplib::Server http_;
    int port_ = 0;
};

} // namespace download_server
