/*
 * Turns fault switches into a list of path, kind and value rules, and later merges every rule that
 * matches a request path into one fault. add checks the switch name against the two switch sets,
 * splits off the value at the first '=' and validates path and value before storing the rule, so
 * for_path can read the stored numbers without checking them again. for_path walks the rules in
 * the order they were added: a later match overwrites a single field, while header rules pile up.
 */
#include "tools/download_server/fault_rules.h"

#include <set>

namespace download_server {
namespace {

// The switches and whether they take "=VALUE" after the path.
const std::set<std::string> switches_with_value = {"status", "truncate", "delay", "header", "announce", "drip"};
const std::set<std::string> switches_without_value = {"corrupt", "chunked", "endless"};

// Accepts only 1 to 12 ASCII digits, so no sign, space or number too large for long ever reaches
// stol: "007" gives 7, while "", "-1" and " 5" give nothing.
std::optional<long> whole_number(const std::string& text)
{
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stol(text);
}

// "PIECES:MS" of --drip; nothing when malformed or PIECES is 0.
std::optional<std::pair<std::size_t, int>> drip_value(const std::string& text)
{
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const auto pieces = whole_number(text.substr(0, colon));
    const auto gap = whole_number(text.substr(colon + 1));
    // Example: "4:250" gives four pieces 250 ms apart; "0:250", "4:" and "4:3600001" are refused,
    // and the cap on the gap keeps the cast to int below exact.
    if (!pieces || *pieces == 0 || !gap || *gap > 3600000)
        return std::nullopt;
    return std::make_pair(static_cast<std::size_t>(*pieces), static_cast<int>(*gap));
}

bool valid_value(const std::string& kind, const std::string& value)
{
    if (kind == "status") {
        const auto status = whole_number(value);
        // Any code from 100 to 599 is allowed, including ones with no standard meaning.
        return status && *status >= 100 && *status <= 599;
    }
    if (kind == "truncate" || kind == "delay" || kind == "announce")
        return whole_number(value).has_value();
    if (kind == "drip")
        return drip_value(value).has_value();
    if (kind == "header") {
        const auto colon = value.find(':');
        // Needs a non-empty name before the first colon and no CR or LF anywhere, so one switch
        // always adds exactly one header line.
        return colon != std::string::npos && colon > 0 && value.find_first_of("\r\n") == std::string::npos;
    }
    // The switches that take no value come here with an empty value and always pass.
    return true;
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    // Only spaces are cut, not tabs: "  Cache-Control " becomes "Cache-Control", and a value made
    // only of spaces becomes empty.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

bool fault_rules::add(const std::string& name, const std::string& argument, std::string& error)
{
    const bool takes_value = switches_with_value.count(name) > 0;
    if (!takes_value && switches_without_value.count(name) == 0) {
        error = "unknown switch --" + name;
        return false;
    }
    // For a switch without a value the whole argument is the path and the value stays empty.
    rule added{argument, name, {}};
    if (takes_value) {
        // The split is at the first '=', so a header value may hold more: "/a=X: b=c" gives path
        // "/a" and value "X: b=c".
        const auto equals = argument.find('=');
        if (equals == std::string::npos) {
            error = "--" + name + " wants PATH=VALUE";
            return false;
        }
        added.path = argument.substr(0, equals);
        added.value = argument.substr(equals + 1);
    }
    // A path must be "*" or start with '/'; it is compared as written, with no normalising.
    if (added.path.empty() || (added.path != "*" && added.path.front() != '/') || !valid_value(name, added.value)) {
        error = "--" + name + " " + argument + " is malformed";
        return false;
    }
    rules_.push_back(added);
    return true;
}

fault fault_rules::for_path(const std::string& path) const
{
    fault result;
    for (const auto& rule : rules_) {
        // Only "*" and an exact match apply, with no prefix matching; both kinds are applied in
        // the order they were given.
        if (rule.path != "*" && rule.path != path)
            continue;
        // add has already validated the value, so the parsed number is always present here.
        if (rule.kind == "status")
            result.status = static_cast<int>(*whole_number(rule.value));
        else if (rule.kind == "truncate")
            result.truncate_at = static_cast<std::size_t>(*whole_number(rule.value));
        else if (rule.kind == "announce")
            result.announce = static_cast<std::uint64_t>(*whole_number(rule.value));
        else if (rule.kind == "delay")
            result.delay_ms = static_cast<int>(*whole_number(rule.value));
        else if (rule.kind == "drip")
            result.drip = drip_value(rule.value);
        else if (rule.kind == "header") {
            const auto colon = rule.value.find(':');
            // The colon is certain to exist because add checked for it; each header rule adds its
            // own entry, so repeated names are sent repeatedly.
            result.headers.emplace_back(trimmed(rule.value.substr(0, colon)), trimmed(rule.value.substr(colon + 1)));
        } else if (rule.kind == "corrupt")
            result.corrupt = true;
        else if (rule.kind == "chunked")
            result.chunked = true;
        else if (rule.kind == "endless")
            result.endless = true;
    }
    return result;
}

} // namespace download_server
