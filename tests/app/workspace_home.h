#pragma once
// A site's web root with its editor workspace settings file, over a
// temporary HOME (`Base`: test_support::temp_home, or gui_test for the row
// action): the module install directory, a PATH of the test's own with an
// optional stand-in `code`, and readers of the settings file.

#include "app/data_root.h"
#include "app/website.h"
#include "tarn/buffer.h"
#include "tarn/file.h"
#include "tarn/json.h"
#include "tests/support/scoped_env.h"

#include <QFile>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace workspace_test {

using strings = std::vector<std::string>;

template <typename Base>
class workspace_home : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        // Only the test's own programs: no `code` of the machine's.
        tarn::create_dirs(this->path("bin"));
        search_path_.emplace("PATH", this->path("bin"));
        site_dir = this->path("web/my site");
        tarn::create_dirs(site_dir);
        install_dir = data_root() + "/core/module/.install";
        module_dir = data_root() + "/core/module";
    }

    void TearDown() override
    {
        search_path_.reset();
        Base::TearDown();
    }

    void install_modules(const strings& names)
    {
        for (const std::string& name : names)
            tarn::create_dirs(install_dir + "/" + name);
    }

    // A `code` on PATH that writes its argument count and arguments, one a
    // line, to HOME/code_args.
    void install_fake_code()
    {
        this->write_file("bin/code", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + this->path("code_args") + "'\n");
        QFile::setPermissions(QString::fromStdString(this->path("bin/code")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    std::string settings_file() const { return site_dir + "/.vscode/settings.json"; }
    std::string settings_text() const
    {
        const tarn::buffer bytes = tarn::read_all(settings_file());
        return std::string(bytes.data(), bytes.length());
    }
    void write_settings(const std::string& text) const { this->write_file("web/my site/.vscode/settings.json", text); }

    tarn::json settings() const { return tarn::json(settings_text()); }
    static strings library(tarn::json& parsed)
    {
        strings entries;
        for (const auto& element : parsed["Lua.workspace.library"].elements())
            entries.push_back(element->as_string());
        return entries;
    }

    // A site record whose "website/dir" is `dir`.
    static std::shared_ptr<entity::website> site_at(const std::string& dir)
    {
        auto site = std::make_shared<entity::website>(1, QStringLiteral("demo"));
        site->save_config({{"website/dir", QString::fromStdString(dir)}, {"log/enable", "0"}});
        return site;
    }

    std::string site_dir;
    std::string install_dir;
    std::string module_dir;

private:
    std::optional<test_support::scoped_env> search_path_;
};

} // namespace workspace_test
