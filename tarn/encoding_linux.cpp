// The narrow code page on Linux is the one Qt names files with; iconv
// converts between named codesets. Unrepresentable characters become "?".
#include "tarn/code_page.h"

#include <QFile>
#include <QString>
#include <QTextCodec>

#include <cerrno>
#include <iconv.h>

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

// Qt names files through QFile::encodeName, with the locale codec that
// start-up sets. Converting with anything else (the C library's codeset, say
// GBK) would make the two sides name different files for one non-ASCII path.
static bool qt_names_files_in_utf8()
{
    return QTextCodec::codecForLocale()->mibEnum() == 106;
}

std::string utf8_to_local(const std::string& text)
{
    if (qt_names_files_in_utf8())
        return cut_at_nul(text);
    return cut_at_nul(QFile::encodeName(QString::fromUtf8(cut_at_nul(text).c_str())).toStdString());
}

std::string local_to_utf8(const std::string& text)
{
    if (qt_names_files_in_utf8())
        return cut_at_nul(text);
    return QFile::decodeName(QByteArray::fromStdString(cut_at_nul(text))).toUtf8().toStdString();
}

} // namespace tarn
