#pragma once
// The parsed form in which every request and response header value is held:
// the value split at ';' into key=value attributes and bare flags.
// Pure functions on values; no shared state, any thread.
//
// A ';' inside a double-quoted string (with '\' escapes) does not split, and
// a quote that is never closed runs to the end of the text. A part is a
// key=value attribute when it has an '=' after a non-empty key; the split is
// at the first '=' only, so "filename=YWI=" keeps its padding and "a=" an
// empty value. Printing gives the parts back in arrival order, so that
// parse -> print -> parse gives the same record.

#include <map>
#include <string>
#include <vector>

namespace tarn {

struct header_value {
    // Parts of the form key=value, a later key replacing an earlier one.
    std::map<std::string, std::string> attributes;
    // Parts without a usable '=', in arrival order.
    std::vector<std::string> flags;
    // Every part kept above, trimmed, in arrival order; a replaced
    // attribute keeps only its last place.
    std::vector<std::string> parts;

    static header_value parse(const std::string& text);
    // The parts joined by "; ".
    std::string to_string() const;
};

// Header name -> value, in byte-wise name order; names are case-sensitive.
using header_map = std::map<std::string, header_value>;

// The non-empty parts of a header value, split at the ';' outside quoted
// strings and trimmed of spaces and tabs.
std::vector<std::string> split_header_parts(const std::string& text);

// The part's key when it is a key=value attribute (the text before its first
// '=', not empty); false for a flag.
bool attribute_key(const std::string& part, std::string& key);

} // namespace tarn
