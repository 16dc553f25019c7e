/*
 * The constructor records the variable's current value, or its absence, before setting it; the
 * destructor hands that back to put, which restores the value or unsets the variable.
 */
#include "tests/support/scoped_env.h"

#include <cstdlib>

namespace test_support {

namespace {

void put(const std::string& name, const std::optional<std::string>& value)
{
    if (value)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
}

} // namespace

scoped_env::scoped_env(std::string name, const std::optional<std::string>& value) : name_(std::move(name))
{
    if (const char* now = std::getenv(name_.c_str()))
        before_ = now;
    put(name_, value);
}

scoped_env::~scoped_env()
{
    put(name_, before_);
}

} // namespace test_support
