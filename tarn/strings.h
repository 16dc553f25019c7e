#pragma once
// Byte-string helpers shared by the whole program: number parsing that
// never throws, byte-wise case folding, cutting, splitting, trimming and
// time. Any thread; no locks. Code-page conversion is tarn/code_page.h.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace tarn {

// strtol / strtoull in base 10; 0 and a "[tarn][error]:" line when no digit
// can be read or the value is out of range; 0 silently for empty text.
std::int32_t to_int(const std::string& text);
std::uint64_t to_uint64(const std::string& text);

std::string to_lower(std::string text);
std::string to_upper(std::string text);
std::string replace_char(std::string text, char a, char b);
std::string left(const std::string& text, std::size_t n);
std::string right(const std::string& text, std::size_t n);
// Pieces between separators; empty pieces are dropped.
std::vector<std::string> split(const std::string& text, const std::string& separator);
std::vector<std::string> split(const std::string& text, char separator);
// Removes leading and trailing bytes found in `set`.
std::string trim(const std::string& text, const std::string& set);

// Wall-clock milliseconds since 1970-01-01.
std::uint64_t now_ms();
// Milliseconds of a clock that never jumps with the time of day, for
// timeouts and intervals.
std::uint64_t steady_ms();
// Local time through strftime into a 128-byte area; empty when it does not fit.
std::string format_now(const std::string& pattern);
// The same for a given moment.
std::string format_time(const std::string& pattern, std::time_t when);
void sleep_ms(std::uint64_t n);

} // namespace tarn
