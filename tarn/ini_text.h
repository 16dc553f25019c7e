#pragma once
// A site's config.ini read from its bytes, without Qt: the manager and the
// engine both read the file through this one function, so they never see
// different settings. Pure functions; safe from any thread.
//
// The text is UTF-8 unless a byte-order mark at the start selects UTF-32 or
// UTF-16 (either byte order). Bytes that do not decode become U+FFFD; a
// character cut short by the end of the file is dropped. Lines end at LF (a CR before it goes with the trimming). Each line loses leading
// byte-order marks and white space (Unicode white space: U+00A0, U+3000, ...),
// then trailing white space; empty lines and lines starting with ";" or "#"
// are skipped; "[section]" starts a section (its text is kept as written);
// "name=value" with exactly one "=" is an entry, name and value trimmed; any
// other line is skipped. A later entry replaces an earlier one of the same key.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarn {

// "section/name" -> value, UTF-8.
using ini_entries = std::map<std::string, std::string>;

ini_entries ini_parse(std::string_view bytes);

// A value read as a whole number in base 10: an optional sign, ASCII digits,
// white space around allowed, within the range of int. Empty otherwise.
std::optional<int> ini_number(std::string_view value);

} // namespace tarn
