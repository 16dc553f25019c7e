// JSON documents from the download server and settings.json: parse, print,
// parse again; the second print must equal the first.

#include "tarn/json.h"

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    tarn::json document;
    if (!document.parse(reinterpret_cast<const char*>(data), size))
        return 0;
    for (const bool formatted : {false, true}) {
        const std::string printed = document.to_text(formatted);
        tarn::json again;
        if (!again.parse(printed.data(), printed.size()) || again.to_text(formatted) != printed) {
            std::fprintf(stderr, "printed JSON does not read back:\n%s\n", printed.c_str());
            std::abort();
        }
    }
    // A copy prints the same.
    tarn::json copy(document);
    if (copy.to_text(false) != document.to_text(false))
        std::abort();
    return 0;
}
