// Downloads one large body from a loopback server with tarn::http_client and
// with the curl command, several times each, alternating which goes first,
// and prints the median throughput of each, their ratio and the client's
// peak resident memory. The server is a child process, so its memory is not
// counted. curl runs as a child too, once writing to /dev/null (it keeps
// nothing) and once to a file in memory (tmpfs), so that it keeps the whole
// body in fresh memory as the client does. The time it takes to fill fresh
// storage of the body's size is printed as well, and a bare socket receiving
// the body into such storage runs alongside: the least a download into
// memory costs here.
//
// usage: bench_http_get [body MiB (default 256)] [runs (default 5)]

#include "bench/timing.h"
#include "tarn/buffer.h"
#include "tarn/http_client.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bench::median;

constexpr std::size_t block_size = 1 << 20;

int listen_loopback(int& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || listen(fd, 8) != 0) {
        std::perror("listen");
        std::exit(1);
    }
    port = ntohs(address.sin_port);
    return fd;
}

bool send_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Answers every request with a body of `size` bytes, sent from one 1 MiB
// block so that the server stays small.
[[noreturn]] void serve(int listener, std::uint64_t size)
{
    std::vector<char> block(block_size);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>('a' + i % 26);
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
        + std::to_string(size) + "\r\nConnection: close\r\n\r\n";
    for (;;) {
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::string request;
        char c = 0;
        while (request.find("\r\n\r\n") == std::string::npos && recv(fd, &c, 1, 0) == 1)
            request += c;
        bool ok = send_all(fd, head.data(), head.size());
        for (std::uint64_t left = size; ok && left > 0;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
            ok = send_all(fd, block.data(), n);
            left -= n;
        }
        shutdown(fd, SHUT_WR);
        // Let the reader take everything before the close.
        pollfd waiting{fd, POLLIN, 0};
        poll(&waiting, 1, 1000);
        close(fd);
    }
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds for one transfer, or a negative value when it failed.
double client_run(const std::string& url, std::uint64_t size)
{
    const auto start = std::chrono::steady_clock::now();
    tarn::http_client client;
    const bool ok = client.get(url);
    const double elapsed = seconds_since(start);
    if (!ok || client.status() != 200 || client.body().length() != size) {
        std::printf("  client failed: %s (status %u, %llu bytes)\n", client.last_error().c_str(), client.status(),
                    static_cast<unsigned long long>(client.body().length()));
        return -1;
    }
    return elapsed;
}

// curl's own total time for the transfer, which leaves out its start-up.
double curl_run(const std::string& url, std::uint64_t size, const std::string& output)
{
    const std::string command = "curl -s -o '" + output + "' -w '%{time_total} %{size_download}' '" + url + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    double seconds = -1;
    unsigned long long bytes = 0;
    const int read = std::fscanf(pipe, "%lf %llu", &seconds, &bytes);
    const int status = pclose(pipe);
    if (read != 2 || status != 0 || bytes != size) {
        std::printf("  curl failed (exit %d, %llu bytes)\n", status, bytes);
        return -1;
    }
    return seconds;
}

// The least any download into memory can cost: a bare socket that sends the
// request and receives the body straight into fresh storage of its size,
// with no HTTP machinery.
double bare_run(int port, std::uint64_t size)
{
    const auto start = std::chrono::steady_clock::now();
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const std::string request = "GET /body HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || !send_all(fd, request.data(), request.size())) {
        std::perror("bare connect");
        return -1;
    }
    // The head, a byte at a time so that no body byte is read with it.
    std::string head;
    char c = 0;
    while (head.find("\r\n\r\n") == std::string::npos && recv(fd, &c, 1, 0) == 1)
        head += c;
    tarn::buffer body(size);
    std::uint64_t received = 0;
    while (received < size) {
        const ssize_t n = recv(fd, body.data() + received, static_cast<std::size_t>(size - received), 0);
        if (n <= 0)
            break;
        received += static_cast<std::uint64_t>(n);
    }
    close(fd);
    const double elapsed = seconds_since(start);
    if (received != size) {
        std::printf("  bare receive failed (%llu bytes)\n", static_cast<unsigned long long>(received));
        return -1;
    }
    return elapsed;
}

// Runs the bare receive in a child, so that its storage does not count in
// the client's peak memory.
double bare_run_apart(int port, std::uint64_t size)
{
    int channel[2];
    if (pipe(channel) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        const double seconds = bare_run(port, size);
        const bool sent = write(channel[1], &seconds, sizeof seconds) == sizeof seconds;
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    double seconds = -1;
    if (child < 0 || read(channel[0], &seconds, sizeof seconds) != sizeof seconds)
        seconds = -1;
    close(channel[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return seconds;
}

// What holding a body of this size costs without any network: fresh
// storage of the whole length, filled 1 MiB at a time, as the client's
// listener does.
double memory_floor(std::uint64_t size)
{
    const std::vector<char> block(block_size, 'm');
    const auto start = std::chrono::steady_clock::now();
    tarn::buffer body(size);
    for (std::uint64_t left = size; left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        body.append(block.data(), n);
        left -= n;
    }
    return seconds_since(start);
}

long peak_rss_kib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    if (mib == 0 || runs <= 0) {
        std::fprintf(stderr, "usage: %s [body MiB] [runs]\n", argv[0]);
        return 2;
    }
    const std::uint64_t size = mib << 20;

    int port = 0;
    const int listener = listen_loopback(port);
    const pid_t server = fork();
    if (server == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        serve(listener, size);
    }
    close(listener);
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/body";

    std::printf("body %llu MiB, %d runs each, %s\n", static_cast<unsigned long long>(mib), runs, url.c_str());
    const long baseline_kib = peak_rss_kib();
    // A file in memory when the machine has /dev/shm, else on disk.
    std::string output_file;
    for (const char* directory : {"/dev/shm", "/tmp"}) {
        std::string name = std::string(directory) + "/bench_http_get_XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd >= 0) {
            close(fd);
            output_file = name;
            break;
        }
    }
    if (output_file.empty())
        return 1;

    // Each run: the client, both curl variants and the bare receive, the
    // order rotating.
    const std::string file_directory = output_file.substr(0, output_file.rfind('/'));
    const std::string names[] = {"client", "curl", "curl>" + file_directory, "bare"};
    constexpr int contenders = 4;
    std::vector<double> seconds_of[contenders];
    bool failed = false;
    for (int run = 0; run < runs && !failed; ++run) {
        for (int turn = 0; turn < contenders && !failed; ++turn) {
            const int who = (run + turn) % contenders;
            const double seconds = who == 0 ? client_run(url, size)
                : who == 1                  ? curl_run(url, size, "/dev/null")
                : who == 2                  ? curl_run(url, size, output_file)
                                            : bare_run_apart(port, size);
            failed = seconds < 0;
            seconds_of[who].push_back(seconds);
            std::printf("  run %d %-14s %7.3f s  %8.1f MiB/s\n", run + 1, names[who].c_str(), seconds,
                        static_cast<double>(mib) / seconds);
        }
    }
    unlink(output_file.c_str());
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    if (failed)
        return 1;

    const double client_rate = static_cast<double>(mib) / median(seconds_of[0]);
    const double curl_rate = static_cast<double>(mib) / median(seconds_of[1]);
    const double curl_file_rate = static_cast<double>(mib) / median(seconds_of[2]);
    const double bare_rate = static_cast<double>(mib) / median(seconds_of[3]);
    std::printf(
        "median client %.1f MiB/s, curl %.1f MiB/s (ratio %.2f), curl to a file in %s %.1f MiB/s (ratio %.2f)\n",
        client_rate, curl_rate, client_rate / curl_rate, file_directory.c_str(), curl_file_rate,
        client_rate / curl_file_rate);
    std::printf("median bare receive into fresh storage %.1f MiB/s (client ratio %.2f, curl ratio %.2f)\n", bare_rate,
                client_rate / bare_rate, bare_rate / curl_rate);
    const double peak_mib = static_cast<double>(peak_rss_kib()) / 1024;
    std::printf("memory floor (fresh body storage filled, no network) %.3f s\n", memory_floor(size));
    std::printf("client peak RSS %.1f MiB (%.2f x body; %.1f MiB before the first transfer)\n", peak_mib,
                peak_mib / static_cast<double>(mib), static_cast<double>(baseline_kib) / 1024);
    return 0;
}
