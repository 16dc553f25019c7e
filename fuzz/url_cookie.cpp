// URLs and Set-Cookie values as a server may send them. Input: a URL, a
// newline, then a header value.
// - An accepted URL has a host that is a plain name or an IPv6 address, a
//   port of 1-65535 and a path from '/'; writing it out again gives the
//   same parts.
// - A header value reads back the same after printing, and the cookie jar
//   takes it without losing an entry's '=' characters.

#include "tarn/http_cookie_jar.h"
#include "tarn/http_header_value.h"
#include "tarn/http_url.h"
#include "tarn/strings.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

void fail(const char* what, const std::string& input)
{
    std::fprintf(stderr, "%s: [%s]\n", what, input.c_str());
    std::abort();
}

void check_url(const std::string& text)
{
    tarn::http_url url;
    std::string error;
    if (!tarn::parse_http_url(text, url, error))
        return;
    if (url.host.empty() || url.host.find_first_of("/?#@") != std::string::npos)
        fail("host with a delimiter", text);
    if (url.port == 0 || url.path.empty() || url.path[0] != '/' || url.path.find('#') != std::string::npos)
        fail("bad port or path", text);
    const std::string again_text = std::string(url.secure ? "https://" : "http://") + tarn::host_in_header(url.host) +
                                   ":" + std::to_string(url.port) + url.path;
    tarn::http_url again;
    if (!tarn::parse_http_url(again_text, again, error) || again.host != url.host || again.port != url.port ||
        again.path != url.path || again.secure != url.secure)
        fail("URL written out reads differently", text);
}

void check_header(const std::string& text)
{
    const tarn::header_value value = tarn::header_value::parse(text);
    const std::string printed = value.to_string();
    const tarn::header_value again = tarn::header_value::parse(printed);
    if (again.attributes != value.attributes || again.flags != value.flags || again.to_string() != printed)
        fail("header value changes when printed and read", text);

    // Each cookie is its last name=value part, split at the first '='.
    std::map<std::string, std::string> expected;
    for (const std::string& part : value.parts) {
        const std::size_t equals = part.find('=');
        if (equals != std::string::npos)
            expected[tarn::trim(part.substr(0, equals), " \t")] = tarn::trim(part.substr(equals + 1), " \t");
    }
    tarn::http_cookie_jar jar;
    jar.update(printed);
    if (jar.entries() != expected)
        fail("cookie jar lost or changed a cookie", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    check_url(input.substr(0, newline));
    check_header(newline == std::string::npos ? std::string() : input.substr(newline + 1));
    return 0;
}
