/*
 * Decodes config bytes to UTF-32, splits them into lines and builds a map from "section/name" keys
 * to UTF-8 values; ini_number reads one such value as an int. decode picks UTF-32, UTF-16 or UTF-8
 * from the leading mark. next_utf8 and the two wide decoders turn bad input into U+FFFD, and utf8
 * encodes the kept text back. ini_parse carries the current section across lines, so entries
 * before any header get keys starting with "/".
 */
#include "tarn/ini_text.h"

#include <algorithm>
#include <limits>

namespace tarn {
namespace {

constexpr char32_t replacement = 0xFFFD;
constexpr char32_t byte_order_mark = 0xFEFF;

bool is_continuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// One character from `text` at `at`, which moves past what was read: a bad
// sequence costs its first byte only, so decoding resynchronises at once. A
// sequence cut short by the end of the file is dropped (nothing is returned).
std::optional<char32_t> next_utf8(std::string_view text, std::size_t& at)
{
    // Lead bytes 0x80-0xC1 and 0xF5-0xFF start no valid sequence and give U+FFFD at once; C0 and
    // C1 could only begin overlong forms.
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80)
        return lead;
    int needed = 0;
    char32_t least = 0;
    char32_t c = 0;
    if (lead >= 0xC2 && lead < 0xE0) {
        needed = 1, least = 0x80, c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        needed = 2, least = 0x800, c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        needed = 3, least = 0x10000, c = lead & 0x07;
    } else {
        return replacement;
    }
    for (int i = 0; i < needed; ++i) {
        // Reaching the end mid-sequence moves at to the end so the caller's loop stops; for the
        // bytes E2 82 nothing is appended.
        if (at + i == text.size()) {
            at = text.size();
            return std::nullopt;
        }
        const auto b = static_cast<unsigned char>(text[at + i]);
        // at still points just past the lead, so the byte that is not a continuation is read again
        // as a new lead.
        if (!is_continuation(b))
            return replacement;
        c = (c << 6) | (b & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 gives 0, below 0x800), values above 0x10FFFF that an F4
    // lead can reach, and surrogates.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return replacement;
    at += needed;
    return c;
}

char32_t unit_at(std::string_view text, std::size_t at, int width, bool big_endian)
{
    char32_t value = 0;
    for (int i = 0; i < width; ++i) {
        // For width 2 and bytes 41 00, little-endian reads index 1 and then index 0, giving
        // 0x0041.
        const auto b = static_cast<unsigned char>(text[at + (big_endian ? i : width - 1 - i)]);
        value = (value << 8) | b;
    }
    return value;
}

std::u32string decode_utf16(std::string_view text, bool big_endian)
{
    std::u32string out;
    std::size_t at = 0;
    // A trailing odd byte is never read and so is dropped.
    while (text.size() - at >= 2) {
        const char32_t unit = unit_at(text, at, 2, big_endian);
        at += 2;
        // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; an unpaired surrogate
        // of either kind falls through to U+FFFD.
        if (unit >= 0xD800 && unit <= 0xDBFF && text.size() - at >= 2) {
            const char32_t low = unit_at(text, at, 2, big_endian);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                at += 2;
                out += 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                continue;
            }
        }
        out += (unit >= 0xD800 && unit <= 0xDFFF) ? replacement : unit;
    }
    return out;
}

std::u32string decode_utf32(std::string_view text, bool big_endian)
{
    std::u32string out;
    std::size_t at = 0;
    for (; text.size() - at >= 4; at += 4) {
        const char32_t c = unit_at(text, at, 4, big_endian);
        out += (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) ? replacement : c;
    }
    return out;
}

std::u32string decode(std::string_view bytes)
{
    const auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    using namespace std::string_view_literals;
    // UTF-32 first: its little-endian mark begins like UTF-16's.
    if (starts("\xFF\xFE\0\0"sv) || starts("\0\0\xFE\xFF"sv))
        return decode_utf32(bytes.substr(4), bytes[0] == '\0');
    if (starts("\xFF\xFE"sv) || starts("\xFE\xFF"sv))
        return decode_utf16(bytes.substr(2), bytes[0] == '\xFE');
    std::u32string out;
    out.reserve(bytes.size());
    // next_utf8 advances at by at least one byte on every call, so this loop ends.
    for (std::size_t at = 0; at < bytes.size();)
        if (const auto c = next_utf8(bytes, at))
            out += *c;
    return out;
}

// Unicode white space: the separators (Zs, Zl, Zp), the C0 controls TAB to
// CR, and NEL.
bool is_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::u32string_view trimmed(std::u32string_view text)
{
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string utf8(std::u32string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

ini_entries ini_parse(std::string_view bytes)
{
    ini_entries entries;
    const std::u32string text = decode(bytes);
    const std::u32string_view all(text);
    std::string section;
    for (std::size_t start = 0; start < all.size();) {
        // When no LF remains, find returns npos and min clamps end to the size, so the last line
        // needs no terminator.
        const auto end = std::min(all.find(U'\n', start), all.size());
        std::u32string_view line = all.substr(start, end - start);
        start = end + 1;
        // Marks open later lines too when files with marks were joined, so
        // every line loses its leading ones (and a saved name can never start
        // with one, which the next read would take for the file's mark).
        while (!line.empty() && (line.front() == byte_order_mark || is_space(line.front())))
            line.remove_prefix(1);
        line = trimmed(line);
        if (line.empty() || line.front() == U';' || line.front() == U'#')
            continue;
        // "[]" gives an empty section name; "[a" is not a header and, having no '=', is skipped.
        if (line.front() == U'[' && line.back() == U']') {
            section = utf8(line.substr(1, line.size() - 2));
            continue;
        }
        const auto equals = line.find(U'=');
        // Both "a" and "a=b=c" are skipped here.
        if (equals == std::u32string_view::npos || line.find(U'=', equals + 1) != std::u32string_view::npos)
            continue;
        // With "[s]" and then "k = v", the key "s/k" maps to "v".
        entries[section + "/" + utf8(trimmed(line.substr(0, equals)))] = utf8(trimmed(line.substr(equals + 1)));
    }
    return entries;
}

std::optional<int> ini_number(std::string_view value)
{
    // The value is decoded like a file, so Unicode white space around the number is trimmed too.
    const std::u32string text = decode(value);
    std::u32string_view digits = trimmed(text);
    bool negative = false;
    if (!digits.empty() && (digits.front() == U'+' || digits.front() == U'-')) {
        negative = digits.front() == U'-';
        digits.remove_prefix(1);
    }
    if (digits.empty())
        return std::nullopt;
    // Stopping one past INT_MAX keeps long digit strings from overflowing and still lets
    // "-2147483648" through, while "2147483648" fails the range check below.
    long long number = 0;
    for (const char32_t c : digits) {
        if (c < U'0' || c > U'9')
            return std::nullopt;
        number = number * 10 + (c - U'0');
        if (number > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        number = -number;
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

} // namespace tarn
