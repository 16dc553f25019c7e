// For targets whose code runs in the transfer module: it is loaded before
// fuzzing starts, so that libFuzzer counts the coverage of its code.

#include "tarn/transfer_module.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!tarn::transfer_module()) {
        std::fprintf(stderr, "transfer module: %s\n", tarn::transfer_module_error().c_str());
        std::abort();
    }
    return 0;
}
