#include "tarn/ithread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <thread>

namespace {

constexpr auto deadline = std::chrono::seconds(10);

// A worker whose pass is given by the test; it records how many passes ran
// and on which threads.
class worker final : public tarn::ithread {
public:
    explicit worker(std::function<bool(int)> pass) : pass_(std::move(pass)) {}

    int passes() const { return passes_.load(); }
    std::size_t thread_count()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_.size();
    }

protected:
    bool run() override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            threads_.insert(std::this_thread::get_id());
        }
        return pass_(++passes_);
    }

private:
    std::function<bool(int)> pass_;
    std::atomic<int> passes_{0};
    std::mutex mutex_;
    std::set<std::thread::id> threads_;
};

TEST(ithread, second_start_answers_false_and_makes_no_second_thread)
{
    std::promise<void> tenth_pass;
    worker w([&](int pass) {
        if (pass == 10)
            tenth_pass.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    });
    ASSERT_TRUE(w.start());
    EXPECT_FALSE(w.start());
    EXPECT_EQ(0, w.state());
    ASSERT_EQ(std::future_status::ready, tenth_pass.get_future().wait_for(deadline));
    EXPECT_TRUE(w.request_stop());
    w.wait();
    EXPECT_EQ(2, w.state());
    EXPECT_EQ(1u, w.thread_count());
}

TEST(ithread, wait_after_stop_request_returns_only_after_the_running_pass)
{
    // The pass holds until the stop request has been made, so the request
    // always falls inside it, then works on for one second.
    std::promise<void> pass_begun;
    std::atomic<bool> stop_requested{false};
    std::atomic<bool> pass_finished{false};
    worker w([&](int pass) {
        if (pass == 1)
            pass_begun.set_value();
        const auto give_up = std::chrono::steady_clock::now() + deadline;
        while (!stop_requested && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::seconds(1));
        pass_finished = true;
        return true;
    });
    ASSERT_TRUE(w.start());
    ASSERT_EQ(std::future_status::ready, pass_begun.get_future().wait_for(deadline));
    w.request_stop();
    stop_requested = true;
    EXPECT_EQ(1, w.state());
    w.wait();
    EXPECT_TRUE(pass_finished);
    EXPECT_EQ(1, w.passes());
    EXPECT_EQ(2, w.state());
}

TEST(ithread, run_answering_false_ends_the_loop_and_allows_a_new_start)
{
    worker w([](int) { return false; });
    ASSERT_TRUE(w.start());
    w.wait();
    EXPECT_EQ(1, w.passes());
    EXPECT_EQ(2, w.state());

    ASSERT_TRUE(w.start());
    w.wait();
    EXPECT_EQ(2, w.passes());
}

TEST(ithread, wait_without_start_returns_and_leaves_it_stopped)
{
    worker w([](int) { return true; });
    w.wait();
    EXPECT_EQ(2, w.state());
    EXPECT_EQ(0, w.passes());
}

} // namespace
