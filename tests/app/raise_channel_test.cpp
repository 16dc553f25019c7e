// The raise channel over a real Unix socket: a request raises the running
// manager once and learns that it arrived, anything else is closed without
// raising, a socket left by a killed manager is taken over, only the user
// may connect, and a request with nobody listening gives up in time.

#include "app/raise_channel.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <optional>
#include <string>

namespace {

// One application serves the whole process and is made on the first call; argc and argv are static
// because QCoreApplication keeps references to them for as long as it lives.
QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "raise_channel_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

class raise_channel : public test_support::temp_home {
protected:
    void SetUp() override
    {
        temp_home::SetUp();
        // The application exists before any listener is made.
        application();
        QDir().mkpath(QString::fromStdString(path("runtime")));
        QFile::setPermissions(QString::fromStdString(path("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // XDG_RUNTIME_DIR points at an owner-only directory inside the temporary home while the
        // fixture lives.
        runtime.emplace("XDG_RUNTIME_DIR", path("runtime"));
    }

    QString root() const { return QString::fromStdString(path(".velquin")); }
    // encodeName gives the path in local 8-bit encoding, the form a sockaddr_un needs.
    std::string socket_path() const { return QFile::encodeName(raise_channel_name(root())).toStdString(); }

    // Connects to the channel, sends `line` (then ends sending, when
    // `finish`) and answers whether the other end then closed the
    // connection (within 5 s) without sending anything.
    std::future<bool> send_line(const std::string& line, bool finish) const
    {
        const std::string target = socket_path();
        return std::async(std::launch::async, [target, line, finish] {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // The address was zeroed beforehand and at most size-1 bytes are copied, so sun_path
            // always ends with a zero byte.
            std::strncpy(address.sun_path, target.c_str(), sizeof address.sun_path - 1);
            const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // closed stays true only when the connect succeeds and the whole line is sent;
            // MSG_NOSIGNAL turns a peer that has already closed into an error instead of SIGPIPE.
            bool closed = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
                && ::send(socket, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
            if (finish)
                ::shutdown(socket, SHUT_WR);
            pollfd readable{socket, POLLIN, 0};
            char byte;
            // A close with our bytes still unread reaches us as a reset.
            const auto ended = [&] {
                const ssize_t count = ::read(socket, &byte, 1);
                return count == 0 || (count < 0 && errno == ECONNRESET);
            };
            // The result is true only when the socket becomes readable within 5000 ms and the read
            // gives end of file or a reset; a single byte sent back makes it false.
            closed = closed && ::poll(&readable, 1, 5000) == 1 && ended();
            ::close(socket);
            return closed;
        });
    }

    static bool ready(const std::future<bool>& result)
    {
        // A zero wait checks for a result without blocking.
        return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }

    std::optional<test_support::scoped_env> runtime;
    // raised counts the calls to the listener's callback.
    int raised = 0;
};

TEST_F(raise_channel, a_request_raises_once_and_learns_it_arrived)
{
    raise_listener listener(root(), [this] { ++raised; });
    ASSERT_TRUE(listener.listening());
    struct stat file {};
    ASSERT_EQ(::stat(socket_path().c_str(), &file), 0);
    EXPECT_TRUE(S_ISSOCK(file.st_mode));
    // The socket file has mode 0600, so only the owner may connect.
    EXPECT_EQ(file.st_mode & 0777, 0600u) << "only the user may connect";

    auto request = std::async(std::launch::async, [this] { return request_raise(root(), 3000); });
    ASSERT_TRUE(test_support::wait_until([&] { return ready(request); }));
    EXPECT_TRUE(request.get());
    EXPECT_EQ(raised, 1);
}

TEST_F(raise_channel, anything_but_the_line_is_closed_without_raising)
{
    raise_listener listener(root(), [this] { ++raised; });
    ASSERT_TRUE(listener.listening());
    const struct {
        std::string line;
        bool finish;
    } cases[] = {{"lower\n", false}, {"raisex\n", false}, {std::string(100, 'r'), false}, {"\n", false}, {"rai", true}};
    for (const auto& sent : cases) {
        auto closed = send_line(sent.line, sent.finish);
        ASSERT_TRUE(test_support::wait_until([&] { return ready(closed); })) << sent.line;
        EXPECT_TRUE(closed.get()) << "not closed after " << sent.line;
    }
    EXPECT_EQ(raised, 0);
    // After all the bad input, a proper request must still be served.
    auto request = std::async(std::launch::async, [this] { return request_raise(root(), 3000); });
    ASSERT_TRUE(test_support::wait_until([&] { return ready(request); }));
    EXPECT_TRUE(request.get()) << "the channel still answers";
    EXPECT_EQ(raised, 1);
}

TEST_F(raise_channel, a_socket_left_by_a_killed_manager_is_taken_over_and_removed_at_the_end)
{
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket_path().c_str(), sizeof address.sun_path - 1);
        const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // The socket is bound and closed without being unlinked, which leaves a socket file with
        // nobody listening behind it.
        ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(stale);
    }
    {
        raise_listener listener(root(), [this] { ++raised; });
        ASSERT_TRUE(listener.listening());
        auto request = std::async(std::launch::async, [this] { return request_raise(root(), 3000); });
        ASSERT_TRUE(test_support::wait_until([&] { return ready(request); }));
        EXPECT_TRUE(request.get());
        EXPECT_EQ(raised, 1);
    }
    // The listener's destructor removes the socket file it took over.
    EXPECT_NE(::access(socket_path().c_str(), F_OK), 0) << "the socket file outlived its listener";
}

TEST_F(raise_channel, with_nobody_listening_a_request_gives_up_after_its_time)
{
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(request_raise(root(), 300));
    // The 300 ms limit is kept: the request gives up no sooner than 300 ms and well before 3 s.
    EXPECT_GE(elapsed.elapsed(), 300);
    EXPECT_LT(elapsed.elapsed(), 3000);
}

} // namespace
