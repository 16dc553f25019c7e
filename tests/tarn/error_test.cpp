/*
 * Tests for tarn's error helpers: the exception's text, error_base's last-error slot (including
 * reads racing a writer thread), the prefixed line print_error writes to stdout, and the
 * one-instance rule of the singleton template.
 */
#include "tarn/error.h"
#include "tarn/singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(error, exception_is_caught_as_std_exception_with_its_text)
{
    try {
        throw tarn::exception("index out of bounds,index:3");
    } catch (const std::exception& e) {
        EXPECT_STREQ("index out of bounds,index:3", e.what());
        return;
    }
    FAIL() << "not caught";
}

TEST(error, last_error_keeps_the_most_recent_failure)
{
    tarn::error_base object;
    EXPECT_EQ("", object.last_error());
    object.set_last_error("first");
    EXPECT_EQ("first", object.last_error());
    object.set_last_error("second");
    EXPECT_EQ("second", object.last_error());
}

// A failure on one thread while another reads the text: every read is one
// whole text, never a torn one.
TEST(error, last_error_is_read_whole_while_another_thread_sets_it)
{
    tarn::error_base object;
    // The two texts differ in length and letter, so a read that mixed parts of both would match
    // neither.
    const std::string texts[] = {std::string(300, 'a'), std::string(700, 'b')};
    object.set_last_error(texts[0]);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
            object.set_last_error(texts[i % 2]);
        done = true;
    });
    int torn = 0;
    while (!done) {
        const std::string text = object.last_error();
        // Counts each read equal to neither text; the reader keeps spinning until the writer's
        // 20000 sets are done.
        torn += text != texts[0] && text != texts[1];
    }
    writer.join();
    EXPECT_EQ(torn, 0);
}

TEST(error, print_error_writes_the_prefixed_line)
{
    testing::internal::CaptureStdout();
    tarn::print_error("boom");
    EXPECT_EQ("[tarn][error]:\tboom\n", testing::internal::GetCapturedStdout());
}

struct counter : tarn::singleton<counter> {
    int value = 0;
};

TEST(singleton, instance_is_one_object)
{
    counter::instance()->value = 5;
    // instance() must return the same pointer on each call, so the 5 written through one call is
    // seen through the next.
    EXPECT_EQ(counter::instance(), counter::instance());
    EXPECT_EQ(5, counter::instance()->value);
}

} // namespace
