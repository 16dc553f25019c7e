/*
 * Unit tests for tarn::buffer's growth, clearing, assignment and resize rules. Each case runs a
 * short sequence of calls on a fresh buffer and checks the result through capacity(), length() and
 * to_string().
 */
#include "tarn/buffer.h"
#include "tarn/error.h"

#include <gtest/gtest.h>

namespace {

// Scans the whole capacity, not just the length, so it also sees bytes past the end of the text.
bool all_zero(const tarn::buffer& b)
{
    for (std::uint64_t i = 0; i < b.capacity(); ++i)
        if (b.data()[i] != 0)
            return false;
    return true;
}

TEST(buffer, capacity_zero_has_no_storage_and_first_append_doubles)
{
    tarn::buffer b(0);
    EXPECT_EQ(nullptr, b.data());
    EXPECT_EQ("", b.to_string());
    b.append("abc");
    // Capacity 0 with 3 bytes needed grows to 2 * 3 = 6.
    EXPECT_EQ(6u, b.capacity());
    EXPECT_EQ("abc", b.to_string());
}

TEST(buffer, append_grows_to_twice_the_needed_length)
{
    tarn::buffer b(4);
    b.append("abcd");
    EXPECT_EQ(4u, b.capacity());
    b.append("e");
    // An append that fits (4 into 4) does not grow; here 4 held plus 1 appended needs 5, doubled
    // to 10.
    EXPECT_EQ(10u, b.capacity());
    EXPECT_EQ("abcde", b.to_string());
    tarn::buffer other(std::string("xy"));
    b.append(other);
    EXPECT_EQ("abcdexy", b.to_string());
}

TEST(buffer, clear_keeps_capacity_and_zero_fills)
{
    tarn::buffer b(std::string("hello"));
    b.clear();
    EXPECT_EQ(0u, b.length());
    EXPECT_EQ(5u, b.capacity());
    EXPECT_TRUE(all_zero(b));
}

TEST(buffer, assignment_from_self_and_from_empty)
{
    tarn::buffer b(std::string("data"));
    tarn::buffer& same = b;
    b = same;
    EXPECT_EQ("data", b.to_string());

    tarn::buffer empty(16);
    b = empty;
    EXPECT_EQ(0u, b.length());
    // Assigning an empty buffer keeps the target's capacity of 4 instead of taking the source's
    // 16.
    EXPECT_EQ(4u, b.capacity());

    tarn::buffer source(std::string("longer text"));
    b = source;
    EXPECT_EQ("longer text", b.to_string());
}

TEST(buffer, resize_grows_exactly_and_zero_throws)
{
    tarn::buffer b(std::string("ab"));
    b.resize(5);
    EXPECT_EQ(5u, b.capacity());
    EXPECT_EQ(std::string("ab\0\0\0", 5), b.to_string());
    b.resize(1);
    EXPECT_EQ("a", b.to_string());
    try {
        b.resize(0);
        FAIL() << "resize(0) did not throw";
    } catch (const tarn::exception& e) {
        EXPECT_STREQ("resize length <= 0,length:0", e.what());
    }
}

} // namespace
