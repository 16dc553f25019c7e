#include "tarn/error.h"

#include <cstdio>

namespace tarn {

void print_error(const std::string& text)
{
    std::fputs("[tarn][error]:\t", stdout);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace tarn
