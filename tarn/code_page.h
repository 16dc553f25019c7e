#pragma once
// Code-page conversion of narrow strings. Paths are narrow strings in the
// code page Qt names files with; these convert them from and to UTF-8. Any
// thread; reads Qt's locale codec, which start-up sets before any other
// thread runs. Characters the target lacks become "?"; nothing throws.
// Linux layer: encoding_linux.cpp.

#include <string>

namespace tarn {

// UTF-8 <-> the narrow code page of paths: the one Qt names files with
// (QFile::encodeName, Qt's locale codec; UTF-8 once start-up has run), so
// that a path made here and a QFile name the same file. The result ends at
// the first NUL.
std::string utf8_to_local(const std::string& text);
std::string local_to_utf8(const std::string& text);
// A conversion between two named codesets (iconv names), for tests and for
// callers that know the encoding.
std::string convert_codeset(const std::string& text, const char* from, const char* to);

} // namespace tarn
