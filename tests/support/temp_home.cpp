#include "tests/support/temp_home.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace test_support {
namespace {

void restore(const char* name, bool had, const std::string& value)
{
    if (had)
        setenv(name, value.c_str(), 1);
    else
        unsetenv(name);
}

} // namespace

void temp_home::SetUp()
{
    ASSERT_TRUE(dir_.isValid());
    const char* home = std::getenv("HOME");
    const char* xdg = std::getenv("XDG_DATA_HOME");
    had_home_ = home != nullptr;
    had_xdg_ = xdg != nullptr;
    old_home_ = home ? home : "";
    old_xdg_ = xdg ? xdg : "";
    setenv("HOME", this->home().c_str(), 1);
    setenv("XDG_DATA_HOME", path(".local/share").c_str(), 1);
}

void temp_home::TearDown()
{
    restore("HOME", had_home_, old_home_);
    restore("XDG_DATA_HOME", had_xdg_, old_xdg_);
}

std::string temp_home::home() const
{
    return dir_.path().toStdString();
}

std::string temp_home::path(const std::string& relative) const
{
    return home() + "/" + relative;
}

void temp_home::write_file(const std::string& relative, const std::string& content) const
{
    const QString full = QString::fromStdString(path(relative));
    QDir().mkpath(QFileInfo(full).path());
    std::ofstream out(full.toStdString(), std::ios::binary | std::ios::trunc);
    out << content;
}

std::string temp_home::read_file(const std::string& relative) const
{
    std::ifstream in(path(relative), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace test_support
