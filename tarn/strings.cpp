/*
 * Byte-wise text and time helpers. Both number parsers go through parse_number, which runs a C
 * library parser, checks that digits were read and that the result fits the target type, and
 * otherwise prints a line through print_error and returns 0. Case folding touches only ASCII
 * letters; time comes from gettimeofday, the steady clock, and localtime_r with strftime.
 */
#include "tarn/strings.h"

#include "tarn/error.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <sys/time.h>
#include <thread>

namespace tarn {
namespace {

// Shared body of the two number conversions: the C library parse of the text
// up to its first NUL, with the console line on failure.
template <typename T, typename Parse>
T parse_number(const std::string& text, Parse parse, const char* name)
{
    if (text.empty())
        return 0;
    const char* begin = text.c_str();
    char* end = nullptr;
    // Cleared so that an ERANGE left by an earlier call is not taken for this parse's overflow.
    errno = 0;
    auto value = parse(begin, &end);
    // end stays at begin only when no digit was read; trailing bytes after a number are accepted,
    // so "12ab" gives 12.
    const bool invalid = end == begin;
    // The round trip through T catches values the wide parser holds but T cannot: where long is 64
    // bits, "3000000000" parses fine yet changes when narrowed to int32, so it reports out of
    // range.
    const bool out_of_range =
        !invalid && (errno == ERANGE || value != static_cast<decltype(value)>(static_cast<T>(value)));
    if (!invalid && !out_of_range)
        return static_cast<T>(value);
    const std::string reason =
        invalid ? std::string("invalid ") + name + " argument" : std::string(name) + " argument out of range";
    print_error(std::string("std::") + name + " conversion failed, error:" + reason + " str:" + text);
    return 0;
}

} // namespace

std::int32_t to_int(const std::string& text)
{
    return parse_number<std::int32_t>(
        text, [](const char* s, char** e) { return std::strtol(s, e, 10); }, "stoi");
}

std::uint64_t to_uint64(const std::string& text)
{
    return parse_number<std::uint64_t>(
        text, [](const char* s, char** e) { return std::strtoull(s, e, 10); }, "stoull");
}

std::string to_lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string to_upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string replace_char(std::string text, char a, char b)
{
    for (char& c : text)
        if (c == a)
            c = b;
    return text;
}

std::string left(const std::string& text, std::size_t n)
{
    return text.substr(0, n);
}

std::string right(const std::string& text, std::size_t n)
{
    // n at or past the length gives the whole text; right("abc", 2) is "bc".
    return n >= text.size() ? text : text.substr(text.size() - n);
}

std::vector<std::string> split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> pieces;
    if (separator.empty())
        return pieces;
    std::size_t start = 0;
    // Trace "a,,b" on ",": "a" is kept, start 2 finds the next comma at once and adds nothing,
    // then "b" runs to the end and start becomes 5, ending the loop.
    while (start <= text.size()) {
        std::size_t at = text.find(separator, start);
        if (at == std::string::npos)
            at = text.size();
        if (at > start)
            pieces.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    return pieces;
}

std::vector<std::string> split(const std::string& text, char separator)
{
    return split(text, std::string(1, separator));
}

std::string trim(const std::string& text, const std::string& set)
{
    const std::size_t first = text.find_first_not_of(set);
    if (first == std::string::npos)
        return {};
    const std::size_t last = text.find_last_not_of(set);
    return text.substr(first, last - first + 1);
}

std::uint64_t now_ms()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    // Seconds scaled to milliseconds plus the microseconds cut to whole milliseconds.
    return static_cast<std::uint64_t>(tv.tv_sec) * 1000 + static_cast<std::uint64_t>(tv.tv_usec / 1000);
}

std::uint64_t steady_ms()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

std::string format_now(const std::string& pattern)
{
    return format_time(pattern, std::time(nullptr));
}

std::string format_time(const std::string& pattern, std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    char area[128];
    // strftime returns 0 when the text with its NUL passes 128 bytes, and for a pattern that
    // yields nothing; both give empty text.
    const std::size_t n = std::strftime(area, sizeof area, pattern.c_str(), &local);
    return std::string(area, n);
}

void sleep_ms(std::uint64_t n)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(n));
}

} // namespace tarn
