// The narrow code page on Linux is the C library's locale codeset; iconv
// converts. Unrepresentable characters become "?".
#include "tarn/strings.h"

#include <cerrno>
#include <clocale>
#include <iconv.h>
#include <langinfo.h>

namespace tarn {
namespace {

std::string cut_at_nul(std::string text)
{
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    return text;
}

} // namespace

std::string local_codeset()
{
    static const std::string codeset = [] {
        // The codeset needs the environment's locale; setting LC_CTYPE here
        // once is harmless when main has already done so.
        std::setlocale(LC_CTYPE, "");
        const std::string name = nl_langinfo(CODESET);
        // The plain C locale reports ASCII; paths on this system are UTF-8
        // bytes, and an ASCII code page would turn every other character of
        // a path into "?", so it counts as UTF-8.
        if (name.empty() || name == "ANSI_X3.4-1968" || name == "US-ASCII" || name == "ASCII")
            return std::string("UTF-8");
        return name;
    }();
    return codeset;
}

std::string convert_codeset(const std::string& text, const char* from, const char* to)
{
    const std::string input = cut_at_nul(text);
    if (input.empty())
        return {};
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return input;

    std::string out;
    out.resize(input.size() * 4 + 16);
    char* in_ptr = const_cast<char*>(input.data());
    std::size_t in_left = input.size();
    char* out_ptr = &out[0];
    std::size_t out_left = out.size();

    auto grow = [&] {
        const std::size_t used = out.size() - out_left;
        out.resize(out.size() * 2);
        out_ptr = &out[used];
        out_left = out.size() - used;
    };
    const bool from_utf8 = std::string(from) == "UTF-8";

    while (in_left > 0) {
        if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG) {
            grow();
            continue;
        }
        // EILSEQ: a character the target lacks or an invalid source byte.
        // Skip one source character (a whole UTF-8 sequence when the source
        // is UTF-8) and write "?".
        std::size_t skip = 1;
        const unsigned char lead = static_cast<unsigned char>(*in_ptr);
        if (from_utf8 && lead >= 0xC0) {
            skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            if (skip > in_left)
                skip = in_left;
        }
        in_ptr += skip;
        in_left -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (out_left == 0)
            grow();
        *out_ptr++ = '?';
        --out_left;
    }
    iconv(cd, nullptr, nullptr, &out_ptr, &out_left);
    iconv_close(cd);
    out.resize(out.size() - out_left);
    return cut_at_nul(out);
}

std::string utf8_to_local(const std::string& text)
{
    const std::string codeset = local_codeset();
    if (codeset == "UTF-8")
        return cut_at_nul(text);
    return convert_codeset(text, "UTF-8", codeset.c_str());
}

std::string local_to_utf8(const std::string& text)
{
    const std::string codeset = local_codeset();
    if (codeset == "UTF-8")
        return cut_at_nul(text);
    return convert_codeset(text, codeset.c_str(), "UTF-8");
}

} // namespace tarn
