#pragma once
// Error reporting shared by the whole program: the exception for conditions a
// caller is not expected to handle, the last-error text of classes whose
// operations fail in expected ways, and the console error line.

#include <exception>
#include <mutex>
#include <string>

namespace tarn {

class exception : public std::exception {
public:
    explicit exception(std::string message) : message_(std::move(message)) {}
    ~exception() override = default;
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Base of every class that answers an expected failure with false or an empty
// value. The text always holds the most recent failure; a success leaves it.
// A site record fails on the monitor thread while the window reads it, so
// the text is guarded and read as a copy.
class error_base {
public:
    error_base() = default;
    error_base(const error_base& other) : last_error_(other.last_error()) {}
    error_base& operator=(const error_base& other);

    std::string last_error() const;
    void set_last_error(const std::string& text);

private:
    mutable std::mutex mutex_;
    std::string last_error_;
};

// Writes "[tarn][error]:\t" + text + newline to standard output and flushes.
void print_error(const std::string& text);

} // namespace tarn
