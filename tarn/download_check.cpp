/*
 * Decides whether downloaded bytes may be unpacked: reads the published digest and size from a
 * JSON entry, compares them with the bytes, and rules on whether an address without a digest may
 * be fetched at all.
 */
#include "tarn/download_check.h"

#include "tarn/http_url.h"
#include "tarn/json.h"
#include "tarn/strings.h"

#include <QCryptographicHash>

#include <arpa/inet.h>

#include <algorithm>

namespace tarn {

namespace {

bool is_loopback(std::string host)
{
    if (host == "localhost")
        return true;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return ::inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// A number is taken as it is; a string counts only as one to nineteen digits, so "", "12a" and
// "-5" all give -1.
std::optional<std::int64_t> size_member(json& member)
{
    if (member.is_number())
        return member.as_int();
    const std::string text = member.as_string();
    if (!text.empty() && text.size() <= 19 && text.find_first_not_of("0123456789") == std::string::npos)
        return static_cast<std::int64_t>(to_uint64(text));
    return -1;
}

} // namespace

download_expectation download_expectation::of(json& entry)
{
    download_expectation expected;
    if (entry.has("sha256"))
        expected.sha256 = entry["sha256"].as_string();
    if (entry.has("size"))
        expected.size = size_member(entry["size"]);
    return expected;
}

std::string sha256_hex(const char* bytes, std::uint64_t count)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Qt takes lengths as int.
    constexpr std::uint64_t piece = std::uint64_t(1) << 30;
    for (std::uint64_t done = 0; done < count; done += piece)
        hash.addData(bytes + done, static_cast<int>(std::min(piece, count - done)));
    return hash.result().toHex().toStdString();
}

std::string download_mismatch(const char* bytes, std::uint64_t count, const download_expectation& expected)
{
    // A size of -1 (unreadable) never matches, so such an entry is always refused; the size is
    // checked before the costlier hash.
    if (expected.size && (*expected.size < 0 || static_cast<std::uint64_t>(*expected.size) != count))
        return "下载的文件大小不符（应为 " + std::to_string(*expected.size) + " 字节，实为 " + std::to_string(count)
            + " 字节），未解压。";
    // Published digests may be upper-case hex; only they are lower-cased, since sha256_hex already
    // gives lower case.
    if (expected.has_digest() && to_lower(expected.sha256) != sha256_hex(bytes, count))
        return "下载的文件校验和（SHA-256）不符，未解压。";
    return {};
}

download_source judge_download_source(const std::string& url, const download_expectation& expected)
{
    http_url parsed;
    std::string error;
    if (!parse_http_url(url, parsed, error))
        return download_source::no_address;
    // A digest makes any http or https address acceptable, since the bytes are checked afterwards.
    if (expected.has_digest() || parsed.secure || is_loopback(parsed.host))
        return download_source::allowed;
    return download_source::not_secure;
}

} // namespace tarn
