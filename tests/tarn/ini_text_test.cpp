#include "tarn/ini_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// UTF-16 or UTF-32 bytes of ASCII text, in either byte order.
std::string widened(const std::string& ascii, int width, bool big_endian)
{
    std::string out;
    for (const char c : ascii) {
        std::string unit(width, '\0');
        unit[big_endian ? width - 1 : 0] = c;
        out += unit;
    }
    return out;
}

struct decode_case {
    const char* what;
    std::string bytes;
    tarn::ini_entries expected;
};

// The syntax itself is covered where the manager reads config.ini; these are
// the ways the bytes of a file can differ.
TEST(ini_text, decodes_the_bytes_of_the_file_the_same_way_for_every_reader)
{
    const std::string text = "[s]\nk=v\n";
    const decode_case cases[] = {
        {"UTF-16 LE by its mark", "\xFF\xFE"s + widened(text, 2, false), {{"s/k", "v"}}},
        {"UTF-16 BE by its mark", "\xFE\xFF"s + widened(text, 2, true), {{"s/k", "v"}}},
        {"UTF-32 LE by its mark", "\xFF\xFE\0\0"s + widened(text, 4, false), {{"s/k", "v"}}},
        {"UTF-32 BE by its mark", "\0\0\xFE\xFF"s + widened(text, 4, true), {{"s/k", "v"}}},
        {"UTF-16 without a mark is read as UTF-8", widened("k=v", 2, false), {{"/k\0"s, "\0v\0"s}}},
        {"an odd last byte of UTF-16 is dropped", "\xFF\xFE"s + widened("k=v", 2, false) + "\x41", {{"/k", "v"}}},
        {"a lone UTF-16 surrogate", "\xFF\xFE"s + widened("k=", 2, false) + "\x00\xD8"s, {{"/k", "\uFFFD"}}},
        {"a UTF-32 unit beyond U+10FFFF",
         "\xFF\xFE\0\0"s + widened("k=", 4, false) + "\0\0\x11\0"s,
         {{"/k", "\uFFFD"}}},
        {"an invalid byte", "k=a\xB0z\n", {{"/k", "a\uFFFDz"}}},
        {"an overlong form, one mark per byte", "k=\xC0\xAF\n", {{"/k", "\uFFFD\uFFFD"}}},
        {"an encoded surrogate", "k=\xED\xA0\x80\n", {{"/k", "\uFFFD\uFFFD\uFFFD"}}},
        {"a character cut by the end of the file", "k=v\xE4\xB8", {{"/k", "v"}}},
        {"a character cut by the next line", "k=v\xE4\n", {{"/k", "v\uFFFD"}}},
        {"Unicode white space is trimmed", "\u3000k\u00A0=\u2028v\u3000 \r\n", {{"/k", "v"}}},
        {"a zero-width space is not white space", "k=v\u200B\n", {{"/k", "v\u200B"}}},
        {"a lone CR does not end a line", "a=1\rb=2\nc=3\r", {{"/c", "3"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, tarn::ini_parse(c.bytes));
    }
}

TEST(ini_text, reads_a_number_as_the_manager_takes_it)
{
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"8080", 8080},
        {"+80", 80},
        {"-1", -1},
        {"08", 8},
        {" 80\u3000", 80},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"--1", std::nullopt},
        {"0x10", std::nullopt},
        {"1 2", std::nullopt},
        {"1.0", std::nullopt},
        {"\uFF11", std::nullopt}, // a full-width digit
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(expected, tarn::ini_number(text));
    }
}

} // namespace
