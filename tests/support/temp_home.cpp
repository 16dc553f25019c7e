/*
 * Gives each test its own temporary HOME: SetUp points HOME and XDG_DATA_HOME into it through
 * scoped_env objects held in optionals, TearDown resets them in reverse order, and the directory
 * goes away with the fixture.
 */
#include "tests/support/temp_home.h"

#include <QDir>
#include <QFileInfo>

#include <fstream>
#include <sstream>

namespace test_support {

void temp_home::SetUp()
{
    // A failed ASSERT ends SetUp here and leaves the environment untouched.
    ASSERT_TRUE(dir_.isValid());
    home_env_.emplace("HOME", home());
    data_home_env_.emplace("XDG_DATA_HOME", path(".local/share"));
}

void temp_home::TearDown()
{
    data_home_env_.reset();
    home_env_.reset();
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
    // A missing file gives an empty string.
    text << in.rdbuf();
    return text.str();
}

} // namespace test_support
