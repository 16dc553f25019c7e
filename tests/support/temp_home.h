#pragma once
// A fresh temporary directory as HOME (and XDG_DATA_HOME, so the trash lands
// inside it) for the lifetime of one test; the old values come back after.

#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <optional>
#include <string>

namespace test_support {

class temp_home : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The temporary HOME, without a trailing slash.
    std::string home() const;
    // home() + "/" + relative
    std::string path(const std::string& relative) const;
    // Writes a file, creating its parent directories.
    void write_file(const std::string& relative, const std::string& content) const;
    std::string read_file(const std::string& relative) const;

private:
    QTemporaryDir dir_;
    std::optional<scoped_env> home_env_;
    std::optional<scoped_env> data_home_env_;
};

} // namespace test_support
