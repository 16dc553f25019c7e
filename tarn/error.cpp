/*
 * Keeps each object's last error text behind its own mutex and writes error lines to standard
 * output.
 */
#include "tarn/error.h"

#include <cstdio>

namespace tarn {

// Only the text is copied; each object keeps its own mutex, and the two locks are taken one after
// the other, never together.
error_base& error_base::operator=(const error_base& other)
{
    if (this != &other)
        set_last_error(other.last_error());
    return *this;
}

std::string error_base::last_error() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return last_error_;
}

void error_base::set_last_error(const std::string& text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    last_error_ = text;
}

void print_error(const std::string& text)
{
    // The line goes to standard output, not standard error, and is flushed at once so that it
    // appears in order with other output.
    std::fputs("[tarn][error]:\t", stdout);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace tarn
