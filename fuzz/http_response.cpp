// Responses as any server may send them, through the client's own path: a
// loopback server answers each request with the input's bytes and closes,
// and a fresh client fetches from it. Whatever arrives, the client must
// return, and a header value it kept must read back the same once printed.

#include "tarn/http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

// One connection at a time: the client makes exactly one per get.
class answering_server {
public:
    answering_server()
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 8) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::perror("loopback server");
            std::abort();
        }
        port_ = ntohs(address.sin_port);
        std::thread([this] { serve(); }).detach();
    }

    int port() const { return port_; }

    void set_answer(std::string answer)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        answer_ = std::move(answer);
    }

private:
    void serve()
    {
        for (;;) {
            const int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0)
                continue;
            read_head(fd);
            std::string answer;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                answer = answer_;
            }
            for (std::size_t sent = 0; sent < answer.size();) {
                const ssize_t n = send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += static_cast<std::size_t>(n);
            }
            shutdown(fd, SHUT_WR);
            // Drain before closing: closing with unread bytes would reset
            // the connection and drop the answer on the client's side.
            char scrap[4096];
            while (recv(fd, scrap, sizeof scrap, 0) > 0) {
            }
            close(fd);
        }
    }

    // The request head, so that the answer follows it as on a real server.
    static void read_head(int fd)
    {
        std::string head;
        char chunk[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return;
            head.append(chunk, static_cast<std::size_t>(n));
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::mutex mutex_;
    std::string answer_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    static answering_server server;
    server.set_answer(std::string(reinterpret_cast<const char*>(data), size));
    tarn::http_client client;
    if (!client.get("http://127.0.0.1:" + std::to_string(server.port()) + "/fuzz"))
        return 0;
    for (auto& [name, value] : client.response_headers()) {
        const std::string printed = value.to_string();
        if (tarn::header_value::parse(printed).to_string() != printed) {
            std::fprintf(stderr, "header %s changes when printed and read: %s\n", name.c_str(), printed.c_str());
            std::abort();
        }
    }
    return 0;
}
