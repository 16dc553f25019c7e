// The compiled-in resources: every image at the size its form is laid out
// for, under both spellings of its path, and the scroll-bar style sheet with
// its exact text, stored compressed, and actually styling a scroll bar.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QResource>
#include <QScrollBar>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct listed_image {
    QString name;
    QSize size;
};

// Names the case readably where ctest lists the parameter.
void PrintTo(const listed_image& listed, std::ostream* out)
{
    *out << listed.name.toStdString() << ' ' << listed.size.width() << 'x' << listed.size.height();
}

struct size_group {
    QSize size;
    std::vector<const char*> names;
};

const size_group listed_groups[] = {
    {{128, 128}, {"icon.png"}},
    {{120, 20}, {"logo.png"}},
    {{15, 15},
     {"horn.png", "icon_create_20_20.png", "icon_create_website_base.png", "icon_create_website_domain.png",
      "icon_create_website_lua.png", "icon_create_website_log.png", "icon_create_website_default.png",
      "icon_create_website_session.png", "icon_create_website_other.png", "btn_launch_0.png", "btn_launch_1.png"}},
    {{25, 25},
     {"btn_min_0.png", "btn_min_1.png", "btn_min_2.png", "btn_close_0.png", "btn_close_1.png", "btn_close_2.png",
      "icon_data_gray.png", "icon_data_blue.png", "icon_website_gray.png", "icon_website_blue.png",
      "icon_module_gray.png", "icon_module_blue.png", "icon_setting_gray.png", "icon_setting_blue.png",
      "icon_about_gray.png", "icon_about_blue.png", "icon_log_gray.png", "icon_log_blue.png"}},
    {{30, 30}, {"btn_close_max_0.png", "btn_close_max_1.png", "btn_close_max_2.png"}},
    {{45, 45}, {"icon_alert.png", "icon_error.png", "icon_success.png", "icon_warn.png", "icon_lua.png"}},
    {{50, 50}, {"icon_website_console.png", "icon_error_console.png", "icon_failed_console.png"}},
    {{35, 35}, {"icon_website.png", "icon_module_35_35.png"}},
    {{20, 20}, {"btn_add_0.png", "btn_add_1.png", "btn_delete_0.png", "btn_delete_1.png"}},
    {{76, 28}, {"switch_open.png", "switch_close.png", "switch_installed.png", "switch_uninstalled.png"}},
    {{18, 18}, {"checkbox_check.png", "checkbox_uncheck.png", "radio_check.png", "radio_uncheck.png"}},
    {{10, 9}, {"1.png", "2.png", "3.png", "4.png"}},
};

std::vector<listed_image> listed_images()
{
    std::vector<listed_image> out;
    for (const auto& group : listed_groups)
        for (const char* name : group.names)
            out.push_back({QString::fromLatin1(name), group.size});
    return out;
}

QByteArray read_resource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

class listed_image_test : public ::testing::TestWithParam<listed_image> {};

TEST_P(listed_image_test, loads_at_listed_size_under_both_path_forms)
{
    const listed_image& listed = GetParam();
    const QImage one_slash(":/" + listed.name);
    const QImage two_slash("://" + listed.name);
    ASSERT_FALSE(one_slash.isNull());
    EXPECT_EQ(one_slash.size(), listed.size);
    EXPECT_EQ(two_slash, one_slash);
}

INSTANTIATE_TEST_SUITE_P(images, listed_image_test, ::testing::ValuesIn(listed_images()),
                         [](const ::testing::TestParamInfo<listed_image>& info) {
                             return QString(info.param.name).replace('.', '_').toStdString();
                         });

TEST(resource_root, holds_exactly_the_listed_files)
{
    QStringList expected{QStringLiteral("scrollbar.css")};
    for (const auto& listed : listed_images())
        expected << listed.name;
    expected.sort();
    EXPECT_EQ(QDir(":/").entryList(QDir::Files, QDir::Name), expected);
}

TEST(resource_root, stores_the_images_as_they_are)
{
    for (const auto& listed : listed_images())
        EXPECT_EQ(QResource(":/" + listed.name).compressionAlgorithm(), QResource::NoCompression)
            << listed.name.toStdString();
}

TEST(scrollbar_css, loads_with_exact_text_under_both_path_forms)
{
    // The embedded copy is the source file, byte for byte; what the style
    // does is checked on a real scroll bar below.
    const QByteArray source = read_resource(QStringLiteral(SCROLLBAR_CSS_SOURCE));
    ASSERT_FALSE(source.isEmpty());
    EXPECT_EQ(read_resource("://scrollbar.css"), source);
    EXPECT_EQ(read_resource(":/scrollbar.css"), source);
}

TEST(scrollbar_css, is_stored_compressed)
{
    EXPECT_NE(QResource(":/scrollbar.css").compressionAlgorithm(), QResource::NoCompression);
}

TEST(scrollbar_css, styles_a_narrow_scroll_bar_with_a_translucent_handle)
{
    int argc = 1;
    char name[] = "resources_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 100);
    bar.setPageStep(100); // handle over half the groove
    bar.setStyleSheet(QString::fromUtf8(read_resource("://scrollbar.css")));
    bar.resize(bar.sizeHint().width(), 200);
    EXPECT_EQ(bar.sizeHint().width(), 8);

    QImage shot(bar.size(), QImage::Format_ARGB32);
    shot.fill(Qt::white);
    bar.render(&shot);
    // Over the white bar, grey 204 at 50 % gives about 229 (the handle, in
    // the upper half) and at 10 % about 250 (the page below it); the arrow
    // images sit in the 9-pixel ends.
    EXPECT_NEAR(shot.pixelColor(4, 30).red(), 229, 2);
    EXPECT_NEAR(shot.pixelColor(4, 150).red(), 250, 2);
    EXPECT_NE(shot.pixelColor(4, 5), QColor(Qt::white));
    EXPECT_NE(shot.pixelColor(4, 195), QColor(Qt::white));
}

} // namespace
