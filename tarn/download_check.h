#pragma once
// Whether a downloaded package may be unpacked: the SHA-256 digest and the
// size its catalogue entry or engine information publishes, and, for an
// entry that publishes no digest, whether its address may be trusted
// without one (https, or http to this machine). Pure functions; any thread.

#include <cstdint>
#include <optional>
#include <string>

namespace tarn {

class json;

struct download_expectation {
    std::string sha256;               // as published; empty when not
    std::optional<std::int64_t> size; // as published; -1 when unreadable

    // From an entry's "sha256" (hex text) and "size" (a number, or digits
    // in a string) members.
    static download_expectation of(json& entry);
    bool has_digest() const { return !sha256.empty(); }
};

// Lower-case hexadecimal SHA-256 of the bytes.
std::string sha256_hex(const char* bytes, std::uint64_t count);

// Empty when the bytes match every published value; otherwise the user's
// description of the mismatch (size first, then digest).
std::string download_mismatch(const char* bytes, std::uint64_t count, const download_expectation& expected);

// Whether an entry may be fetched from `url`: one with a digest from
// anywhere its bytes are checked, one without only over https or over http
// from a loopback address. An address that is no http(s) address at all (a
// missing one included) has nothing to fetch: `no_address`, a failed
// download rather than an insecure one.
enum class download_source { allowed, not_secure, no_address };
download_source judge_download_source(const std::string& url, const download_expectation& expected);

} // namespace tarn
