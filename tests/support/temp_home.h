#pragma once
// A fresh temporary directory as HOME (and XDG_DATA_HOME, so the trash lands
// inside it) for the lifetime of one test; the old values come back after.

#include <gtest/gtest.h>

#include <QTemporaryDir>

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
    std::string old_home_;
    std::string old_xdg_;
    bool had_home_ = false;
    bool had_xdg_ = false;
};

} // namespace test_support
