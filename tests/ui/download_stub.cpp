/*
 * Runs a loopback HTTP server whose catch-all GET route hands every request to serve, which counts
 * it, waits while its path is held, then answers with what put stored or the default 404 answer.
 * The answers, holds, stalls and counters are shared between the test thread and the server's
 * threads and all sit behind one mutex. release wakes both held requests and stalled bodies
 * through one condition variable. The download URL variable names the server from construction on,
 * and the destructor releases everything before the server goes. zip_archive and
 * zip_archive_of_size build archive bytes to serve.
 */
#include "tests/ui/download_stub.h"

#include "app/download_server.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace ui_test {

download_stub::download_stub() : server_(std::make_unique<test_support::loopback_server>())
{
    server_->routes().Get(
        ".*", [this](const httplib::Request& request, httplib::Response& response) { serve(request, response); });
    EXPECT_TRUE(server_->start()) << "the download stub did not start";
    base_ = server_->url();
    download_url_.emplace(download_server::download_url_variable, base_);
}

download_stub::~download_stub()
{
    // Releasing first lets a handler still waiting on a hold or a stall go on before the server is
    // torn down.
    release();
    server_.reset();
}

void download_stub::put(const std::string& path, const std::string& body, int status)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A later put for the same path replaces the earlier answer.
    answers_[path] = {status, body};
}

void download_stub::hold(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    held_[path] = true;
}

void download_stub::stall_after(const std::string& path, std::size_t bytes, bool chunked)
{
    std::lock_guard<std::mutex> lock(mutex_);
    stalled_[path] = {bytes, chunked};
    // Re-arms stalling for every stalled path: a release given earlier no longer lets their bodies
    // through.
    stalls_released_ = false;
}

void download_stub::release()
{
    std::lock_guard<std::mutex> lock(mutex_);
    held_.clear();
    // Holds are dropped for good, while the stall flag stays true only until the next stall_after.
    stalls_released_ = true;
    released_.notify_all();
}

int download_stub::requested(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // An unseen path is inserted with 0, so asking about an unknown path reads 0.
    return requested_[path];
}

int download_stub::answered(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return answered_[path];
}

void download_stub::stop()
{
    release();
    server_.reset();
}

std::string download_stub::url(const std::string& path) const
{
    return base_ + path;
}

void download_stub::serve(const httplib::Request& request, httplib::Response& response)
{
    std::unique_lock<std::mutex> lock(mutex_);
    ++requested_[request.path];
    // Waits, with the mutex released, until the path is no longer held, but at most 10 s, after
    // which it answers anyway; operator[] adds false for a path never held.
    released_.wait_for(lock, std::chrono::seconds(10), [&] { return !held_[request.path]; });
    // A path with no put gets the default answer: status 404 and body "not found".
    const answer reply = answers_[request.path];
    response.status = reply.status;
    const auto stalled = stalled_.find(request.path);
    if (stalled != stalled_.end())
        send_stalled(response, reply.body, stalled->second);
    else
        response.set_content(reply.body, "application/octet-stream");
    // Counted once the response is set up; a stalled body may still be on its way.
    ++answered_[request.path];
}

void download_stub::send_stalled(httplib::Response& response, const std::string& body, stall at)
{
    const auto content = std::make_shared<std::string>(body);
    // With a 10-byte body stalled after 4: the call at offset 0 writes bytes 0 to 4, the call at
    // offset 4 waits for release and writes 4 to 10, the call at 10 ends. After 0 waits at once;
    // after at or past the size sends everything in one go.
    const auto next = [this, content, at](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= content->size()) {
            if (at.chunked)
                sink.done();
            return true;
        }
        if (offset == at.after) {
            std::unique_lock<std::mutex> lock(mutex_);
            // The provider runs outside serve's lock, so it takes the mutex itself to wait.
            released_.wait_for(lock, std::chrono::seconds(10), [this] { return stalls_released_; });
        }
        const std::size_t end = offset < at.after ? std::min(at.after, content->size()) : content->size();
        return sink.write(content->data() + offset, end - offset);
    };
    if (at.chunked)
        response.set_chunked_content_provider("application/octet-stream", next);
    else
        response.set_content_provider(
            content->size(), "application/octet-stream",
            [next](std::size_t offset, std::size_t, httplib::DataSink& sink) { return next(offset, sink); });
}

std::string zip_archive(const std::vector<test_support::zip_entry>& entries)
{
    // The directory and its archive are removed when dir goes out of scope, after the bytes have
    // been read.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("archive.zip"));
    EXPECT_TRUE(test_support::build_zip(file.toStdString(), entries));
    QFile archive(file);
    EXPECT_TRUE(archive.open(QIODevice::ReadOnly));
    return archive.readAll().toStdString();
}

std::string zip_archive_of_size(std::size_t size)
{
    // A stored entry grows the archive byte for byte with its data.
    const auto archive_with = [](std::size_t data_size) {
        test_support::zip_entry entry{"init.lua", std::string(data_size, '-'), true};
        entry.mtime = 1700000000;
        return zip_archive({entry});
    };
    // The overhead is the size of the archive with empty data; with an overhead of 150, a size of
    // 1000 pads the entry with 850 dashes.
    const std::size_t overhead = archive_with(0).size();
    // A size below the overhead fails here.
    EXPECT_GE(size, overhead);
    const std::string archive = archive_with(size - overhead);
    EXPECT_EQ(archive.size(), size);
    return archive;
}

} // namespace ui_test
