#pragma once
// Error reporting shared by the whole program: the exception for conditions a
// caller is not expected to handle, the last-error text of classes whose
// operations fail in expected ways, and the console error line.

#include <exception>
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
class error_base {
public:
    const std::string& last_error() const { return last_error_; }
    void set_last_error(const std::string& text) { last_error_ = text; }

private:
    std::string last_error_;
};

// Writes "[tarn][error]:\t" + text + newline to standard output and flushes.
void print_error(const std::string& text);

} // namespace tarn
