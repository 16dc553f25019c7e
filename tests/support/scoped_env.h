#pragma once
// Sets an environment variable, or removes it when given no value, for as
// long as the object lives, and then puts back what was there before.

#include <optional>
#include <string>

namespace test_support {

class scoped_env {
public:
    scoped_env(std::string name, const std::optional<std::string>& value);
    ~scoped_env();
    scoped_env(const scoped_env&) = delete;
    scoped_env& operator=(const scoped_env&) = delete;

private:
    std::string name_;
    std::optional<std::string> before_;
};

} // namespace test_support
