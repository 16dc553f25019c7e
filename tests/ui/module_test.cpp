// The module page and its rows against a loopback download server: the
// catalogue and its group filters, the count line, the rows' icons,
// installing and removing modules, and rows destroyed while they download.

#include "tarn/download_check.h"
#include "tarn/json.h"
#include "tests/support/scoped_env.h"
#include "tests/ui/download_stub.h"
#include "tests/ui/progress_recorder.h"
#include "tests/ui/website_test_home.h"
#include "ui/module.h"
#include "ui/module_line.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using ui_test::download_stub;
using ui_test::zip_archive;
using ui_test::zip_archive_of_size;
using website_test::box_recorder;
using website_test::shown_box;
using website_test::url_catcher;

// A grey-scale PGM image of exactly `size` bytes (60 to 108): a 12-byte
// header and one pixel per byte.
std::string pgm_of_size(std::size_t size)
{
    const std::size_t pixels = size - 12;
    return "P5\n1 " + std::to_string(pixels) + "\n255\n" + std::string(pixels, '\x80');
}

QString count_line(int total, int installed)
{
    // The exact rich text the page's top label is expected to show for a total and an installed
    // count. Label texts are compared for equality, so the markup must match character for
    // character, including the trailing "; " inside the first span's style that the second span
    // lacks.
    return QStringLiteral("<html><head/><body><p>共有 <span style=\"font-weight:600; color:#00aa00; \">%1</span>"
                          " 个模块，已安装 <span style=\"font-weight:600; color:#00aa00;\">%2</span>"
                          " 个</p></body></html>")
        .arg(total)
        .arg(installed);
}

// Looks a widget up by object name and returns null when none matches. Callers dereference the
// result straight away, so a renamed widget crashes the run rather than failing one expectation.
template <typename T>
T* child(QWidget* parent, const char* name)
{
    return parent->findChild<T*>(QString::fromUtf8(name));
}

bool icon_shown(QWidget* row)
{
    // Any pixmap counts, the row's own icon or the default one. Waiting on this before a row or
    // page goes away lets the row's icon fetch finish first.
    return !child<QLabel>(row, "label_icon")->pixmap(Qt::ReturnByValue).isNull();
}

class modules : public website_test::site_home {
protected:
    // An entry whose files are served under /m/<id>/.
    module_entry entry(const std::string& id)
    {
        // Every entry is put in the "velquin" group, which the page lists without a filter. The
        // name gets the id appended, so entry("3") is named 模块3. The icon, doc and download
        // addresses all point below /m/<id>/ on this fixture's stub, so each test puts only the
        // files it needs.
        module_entry e;
        e.group = "velquin";
        e.id = id;
        e.name = QStringLiteral("模块") + QString::fromStdString(id);
        e.desc = QStringLiteral("说明");
        e.icon = server.url("/m/" + id + "/icon.pgm");
        e.doc = server.url("/m/" + id + "/doc");
        e.download = server.url("/m/" + id + "/m.zip");
        return e;
    }

    QString install_dir(const std::string& id) const
    {
        // The directory whose existence the page and rows treat as "installed", as the hand-made
        // directory case shows. The tests probe it after installs, refusals and removals.
        return root() + "/core/module/.install/" + QString::fromStdString(id);
    }

    static QPushButton* switch_button(QWidget* row) { return child<QPushButton>(row, "btn_install"); }

    // Clicks the switch and waits until the row has handled the archive.
    static void click_and_settle(module_line& row)
    {
        QTest::mouseClick(switch_button(&row), Qt::LeftButton);
        // The button text shows progress while a download runs and goes empty once the row is
        // done, whether the archive was installed or refused. That makes an empty text the one
        // signal used for both outcomes, within 15 seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return switch_button(&row)->text().isEmpty(); }, 15000));
    }

    static bool shows_installed(QWidget* row)
    {
        // Reads the installed state from the button's style sheet image, independently of
        // is_installed(), so the drawn switch and the row's own state are checked separately.
        return switch_button(row)->styleSheet().contains(QStringLiteral(":/switch_installed.png"));
    }

    // One catalogue entry served by this server, as JSON.
    std::string entry_json(const std::string& id, const std::string& name)
    {
        // The id is spliced in unquoted, so the caller chooses its JSON type: "11" gives a number,
        // "\"21\"" a string, and the catalogue test uses both. The icon points at /none.png, which
        // no test here puts on the stub. The archive address sits under the "win64" key of
        // "download".
        return "{\"id\": " + id + ", \"name\": \"" + name + "\", \"desc\": \"d\", \"icon\": \""
            + server.url("/none.png") + "\", \"doc\": \"" + server.url("/doc") + "\", \"download\": {\"win64\": \""
            + server.url("/m.zip") + "\"}}";
    }

    static std::vector<std::string> row_names(QTableWidget* table)
    {
        // An empty cell, such as one of the placeholder rows, contributes "", so placeholders
        // still show up when the list is compared.
        std::vector<std::string> names;
        for (int row = 0; row < table->rowCount(); ++row) {
            QWidget* line = table->cellWidget(row, 0);
            names.push_back(line ? child<QLabel>(line, "label_name")->text().toStdString() : "");
        }
        return names;
    }

    // The catalogue arrives from a worker; until then the table holds five
    // empty rows.
    static void wait_for_catalogue(module& page)
    {
        auto* table = child<QTableWidget>(&page, "tableWidget");
        // The wait ends once the count leaves 5 or the first cell gets a widget. That covers a
        // catalogue of exactly five entries, whose row count stays 5, and an empty catalogue,
        // whose count drops to 0. While the table still holds five placeholder rows, neither
        // condition holds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return table->rowCount() != 5 || table->cellWidget(0, 0); }, 10000));
    }

    static bool all_icons_shown(QTableWidget* table)
    {
        // An empty table counts as all shown.
        for (int row = 0; row < table->rowCount(); ++row) {
            if (!icon_shown(table->cellWidget(row, 0)))
                return false;
        }
        return true;
    }

    // A fresh loopback stub for each test. Every address built by entry() and entry_json() points
    // at it.
    download_stub server;
};

// --- the page ---

TEST_F(modules, page_lists_velquin_always_and_lua_and_other_while_ticked)
{
    // The groups are given in JSON in the order other, lua, velquin, misc. The expected rows
    // always run velquin, then lua, then other, so the page imposes its own order. The "misc"
    // entry x never appears in any case.
    server.put("/module/module.json",
               "{\"other\": [" + entry_json("31", "o1") + "], \"lua\": [" + entry_json("\"21\"", "l1") + "],"
                   + "\"velquin\": [" + entry_json("11", "v1") + ", " + entry_json("12", "v2") + "], \"misc\": ["
                   + entry_json("41", "x") + "]}");
    module page;
    wait_for_catalogue(page);
    auto* table = child<QTableWidget>(&page, "tableWidget");
    auto* lua = child<QCheckBox>(&page, "checkBox_luamodule");
    auto* other = child<QCheckBox>(&page, "checkBox_other");

    struct filter_case {
        bool lua;
        bool other;
        std::vector<std::string> rows;
    };
    // The cases run in sequence on one page, and each starts from the boxes the previous case
    // left. The step from the first case to the second unticks lua, and the step from the second
    // to the third ticks other. Each change has to rebuild the rows.
    const filter_case cases[] = {
        {true, false, {"v1", "v2", "l1"}},
        {false, false, {"v1", "v2"}},
        {false, true, {"v1", "v2", "o1"}},
        {true, true, {"v1", "v2", "l1", "o1"}},
    };
    for (const filter_case& c : cases) {
        lua->setChecked(c.lua);
        other->setChecked(c.other);
        // The rows are compared right after setChecked without waiting, so the rebuild is expected
        // to be synchronous. The count line, by contrast, is awaited because it may update later.
        EXPECT_EQ(row_names(table), c.rows) << "lua " << c.lua << ", other " << c.other;
        for (int row = 0; row < table->rowCount(); ++row)
            EXPECT_EQ(table->rowHeight(row), 60);
        const QString expected = count_line(static_cast<int>(c.rows.size()), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return child<QLabel>(&page, "label_top")->text() == expected; }, 3000))
            << child<QLabel>(&page, "label_top")->text().toStdString();
        // Rows still fetching their icons would hold up the next rebuild.
        ASSERT_TRUE(QTest::qWaitFor([&] { return all_icons_shown(table); }, 10000));
    }
}

TEST_F(modules, page_keeps_five_empty_rows_until_the_catalogue_arrives)
{
    // Two groups, velquin and other, with the catalogue held so that the page is caught between
    // its request and the answer.
    server.put("/module/module.json",
               "{\"velquin\": [" + entry_json("11", "v1") + "], \"other\": [" + entry_json("31", "o1") + "]}");
    server.hold("/module/module.json");
    module page;
    auto* table = child<QTableWidget>(&page, "tableWidget");
    // Waiting for the request makes sure the page's worker is blocked on the held answer before
    // the filter changes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requested("/module/module.json") == 1; }, 10000));
    // A filter changed meanwhile has nothing to rebuild from yet.
    child<QCheckBox>(&page, "checkBox_other")->setChecked(true);
    EXPECT_EQ(table->rowCount(), 5);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(table->cellWidget(row, 0), nullptr);

    server.release();
    wait_for_catalogue(page);
    // After the release the rows reflect the filter ticked while the catalogue was held: o1 is
    // listed next to v1, although the page only saw the change before it had any data.
    EXPECT_EQ(row_names(table), (std::vector<std::string>{"v1", "o1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return all_icons_shown(table); }, 10000));
}

TEST_F(modules, page_counts_an_install_directory_made_by_hand_as_installed)
{
    // The install directory is made by hand before the page exists, with no archive or files in
    // it. Its presence alone must make the second row show as installed and the count line read 2
    // with 1 installed.
    ASSERT_TRUE(QDir().mkpath(install_dir("12")));
    server.put("/module/module.json",
               "{\"velquin\": [" + entry_json("11", "v1") + ", " + entry_json("12", "v2") + "]}");
    module page;
    wait_for_catalogue(page);
    auto* table = child<QTableWidget>(&page, "tableWidget");
    EXPECT_FALSE(shows_installed(table->cellWidget(0, 0)));
    EXPECT_TRUE(shows_installed(table->cellWidget(1, 0)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return child<QLabel>(&page, "label_top")->text() == count_line(2, 1); }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return all_icons_shown(table); }, 10000));
}

TEST_F(modules, page_with_a_catalogue_that_is_not_json_is_empty)
{
    // Text that does not parse as JSON yields an empty table and a count of 0. Unlike an
    // unreachable server, it brings no message box.
    server.put("/module/module.json", "<html>maintenance</html>");
    box_recorder recorder;
    module page;
    wait_for_catalogue(page);
    EXPECT_EQ(child<QTableWidget>(&page, "tableWidget")->rowCount(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return child<QLabel>(&page, "label_top")->text() == count_line(0, 0); }, 3000));
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(modules, page_reports_an_unreachable_server_a_second_later_and_keeps_five_empty_rows)
{
    // With the stub stopped, the catalogue request cannot connect.
    server.stop();
    box_recorder recorder;
    QElapsedTimer since_construction;
    since_construction.start();
    module page;
    // One pass of the event loop right after construction must still show no box, so the failure
    // message is not raised at once.
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.boxes.empty());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.boxes.empty(); }, 5000));
    // The box must come no earlier than 900 ms after the page was built, which leaves room for
    // timer slack around one second.
    EXPECT_GE(since_construction.elapsed(), 900);
    EXPECT_EQ(
        recorder.boxes,
        (std::vector<shown_box>{{QStringLiteral("扩展模块加载失败"), QStringLiteral("请检查本地网络或稍后再试")}}));
    auto* table = child<QTableWidget>(&page, "tableWidget");
    ASSERT_EQ(table->rowCount(), 5);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(table->cellWidget(row, 0), nullptr);
    // The five placeholder rows are counted, so the count line reads 5 modules even though none
    // were loaded.
    EXPECT_TRUE(QTest::qWaitFor([&] { return child<QLabel>(&page, "label_top")->text() == count_line(5, 0); }, 3000));
}

TEST_F(modules, page_opens_the_module_authoring_guide)
{
    // The environment variable holds the guide's base address. The inner block destroys the page
    // and the catcher before doc_url restores the environment. The opened address is the base with
    // "module/make/" appended.
    const test_support::scoped_env doc_url("VELQUIN_DOC_URL", "http://127.0.0.1:9/guide/");
    server.put("/module/module.json", "{}");
    {
        module page;
        url_catcher catcher(QStringLiteral("http"));
        QTest::mouseClick(child<QPushButton>(&page, "btn_create"), Qt::LeftButton);
        EXPECT_EQ(catcher.urls, (std::vector<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:9/guide/module/make/"))}));
    }
}

// --- the rows ---

TEST_F(modules, row_shows_an_icon_of_64_bytes_and_the_default_one_otherwise)
{
    // The fallback picture, loaded from the application's resources for comparison.
    const QImage default_icon = QPixmap(QStringLiteral("://icon_module_35_35.png")).toImage();
    struct icon_case {
        const char* name;
        std::size_t size;
        int status;
        bool own_icon;
    };
    // The boundary sits between 63 and 64 bytes. A 404 answer also gets the default icon, even
    // with a body that would otherwise be taken. For the 64-byte body, pgm_of_size gives a 1 x 52
    // image, and that is the size expected.
    const icon_case cases[] = {
        {"64 bytes", 64, 200, true},
        {"63 bytes", 63, 200, false},
        {"64 bytes with 404", 64, 404, false},
    };
    for (const icon_case& c : cases) {
        // Each case replaces the body and status at the same address before a fresh row asks for
        // it.
        server.put("/m/1/icon.pgm", pgm_of_size(c.size), c.status);
        module_line row(entry("1"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return icon_shown(&row); }, 10000)) << c.name;
        const QImage shown = child<QLabel>(&row, "label_icon")->pixmap(Qt::ReturnByValue).toImage();
        if (c.own_icon)
            EXPECT_EQ(shown.size(), QSize(1, static_cast<int>(c.size) - 12)) << c.name;
        else
            EXPECT_EQ(shown, default_icon) << c.name;
    }
}

// The head of a PNG image (signature and IHDR) declaring width x height,
// with the start of a pixel data chunk that holds nothing.
std::string png_head(std::uint32_t width, std::uint32_t height)
{
    // Writes the four bytes of a value most significant byte first, the order PNG uses for
    // lengths, sizes and checksums.
    const auto big_endian = [](std::uint32_t value) {
        std::string bytes;
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>((value >> shift) & 0xff);
        return bytes;
    };
    // The IHDR chunk type and its 13 data bytes: width, height, then bit depth, colour type and
    // three zero method bytes.
    const std::string chunk = "IHDR" + big_endian(width) + big_endian(height) + std::string("\x08\x06\0\0\0", 5);
    // PNG's CRC-32 over the chunk type and data, computed bit by bit with the reflected
    // polynomial. The expression 0u - (crc & 1u) is all ones when the low bit is set and zero
    // otherwise, so the polynomial is XORed in without a branch. The final value is inverted.
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char byte : chunk) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    // The start of the pixel data, as far as a reader looks before it knows
    // the size.
    return "\x89PNG\r\n\x1a\n" + big_endian(13) + chunk + big_endian(~crc) + big_endian(64) + "IDAT"
        + std::string(68, '\0');
}

std::string png_of(int width, int height)
{
    // Varied pixels, so that even a thin image stays over the 63 bytes
    // below which an icon is not taken at all.
    QImage image(width, height, QImage::Format_RGB32);
    // The channels vary with x, y and x^y. Without that variation, compression could bring a 1025
    // x 1 image under the size floor, and the size rule would never be reached.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x ^ y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encodes into memory only; nothing touches the disk.
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// An icon's declared size is read before it is decoded: a head that
// declares 50000 x 50000 gets the default icon, never a decoding attempt
// (which, with no pixel data, would leave no picture at all).
TEST_F(modules, row_refuses_an_icon_declared_larger_than_1024_pixels_a_side)
{
    // The head built by png_head comes to 109 bytes: signature 8, IHDR with its length and CRC 25,
    // and IDAT length, type and 68 zero bytes. That is over the 63-byte floor, so only the
    // declared size can refuse it.
    const QImage default_icon = QPixmap(QStringLiteral("://icon_module_35_35.png")).toImage();
    const struct {
        const char* name;
        std::string bytes;
        QSize shown; // empty: the default icon
    } cases[] = {
        {"50000 x 50000 head", png_head(50000, 50000), QSize()},
        {"1025 x 1", png_of(1025, 1), QSize()},
        {"1 x 1025", png_of(1, 1025), QSize()},
        {"1024 x 1024", png_of(1024, 1024), QSize(1024, 1024)},
    };
    for (const auto& c : cases) {
        server.put("/m/1/icon.pgm", c.bytes);
        module_line row(entry("1"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return icon_shown(&row); }, 10000)) << c.name;
        const QImage shown = child<QLabel>(&row, "label_icon")->pixmap(Qt::ReturnByValue).toImage();
        if (c.shown.isEmpty())
            EXPECT_EQ(shown, default_icon) << c.name;
        else
            EXPECT_EQ(shown.size(), c.shown) << c.name;
    }
}

TEST_F(modules, row_fills_in_its_module_and_documentation_link)
{
    // The row is filled from the entry at construction: the name, the description in the directory
    // label, and a doc link wrapped in the link markup. With no install directory for id 3, the
    // row starts uninstalled with the uninstalled switch image.
    module_line row(entry("3"));
    EXPECT_EQ(child<QLabel>(&row, "label_name")->text(), QStringLiteral("模块3"));
    EXPECT_EQ(child<QLabel>(&row, "label_dir")->text(), QStringLiteral("说明"));
    EXPECT_EQ(child<QLabel>(&row, "label_doc")->text(),
              QStringLiteral("<html><head/><body><p><a href=\"") + QString::fromStdString(server.url("/m/3/doc"))
                  + QStringLiteral("\"><span style=\"text-decoration: underline; color:rgb(20, 170, 244);\">文档"
                                   "</span></a></p></body></html>"));
    EXPECT_FALSE(row.is_installed());
    EXPECT_TRUE(switch_button(&row)->styleSheet().contains(QStringLiteral(":/switch_uninstalled.png")));
    // Waits for the icon so that the row does not go away while its fetch is still running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return icon_shown(&row); }, 10000));
}

// The catalogue names the documentation; only web pages are opened, by
// the link and by whatever activates it.
TEST_F(modules, row_opens_only_web_documentation)
{
    // Only absolute http and https addresses with a host are accepted. "http:relative" has the
    // scheme but no host and is refused, and so is an empty address.
    const struct {
        std::string doc;
        bool opened;
    } cases[] = {
        {"http://127.0.0.1:9/doc", true},
        {"https://doc.example/module/3", true},
        {"file:///etc/passwd", false},
        {"velquin-handler://run?x=1", false},
        {"mailto:someone@example.com", false},
        {"http:relative", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc);
        // One catcher for every scheme in the table, so an address opened by mistake is counted
        // whatever its scheme.
        url_catcher http(QStringLiteral("http")), https(QStringLiteral("https")), file(QStringLiteral("file")),
            handler(QStringLiteral("velquin-handler")), mailto(QStringLiteral("mailto"));
        module_entry e = entry("3");
        e.doc = c.doc;
        module_line row(e);
        auto* doc = child<QLabel>(&row, "label_doc");
        // Qt's own link opening must stay off; otherwise a refused address could be opened by the
        // label without passing the row's check.
        EXPECT_FALSE(doc->openExternalLinks());
        EXPECT_EQ(doc->text().contains(QStringLiteral("<a href=")), c.opened);
        EXPECT_TRUE(doc->text().contains(QStringLiteral("文档")));
        // Emits the activation directly with the raw catalogue address, including refused ones.
        // The row's handler has to check it again rather than rely on the label having no link.
        emit doc->linkActivated(QString::fromStdString(c.doc));
        const std::size_t opened =
            http.urls.size() + https.urls.size() + file.urls.size() + handler.urls.size() + mailto.urls.size();
        EXPECT_EQ(opened, c.opened ? 1u : 0u);
        ASSERT_TRUE(QTest::qWaitFor([&] { return icon_shown(&row); }, 10000));
    }
}

TEST_F(modules, row_unpacks_an_archive_of_1024_bytes_and_refuses_one_of_1023)
{
    struct archive_case {
        std::size_t size;
        bool installs;
    };
    // 1024 bytes is the smallest archive accepted. One byte less is refused with the
    // download-failure message and leaves no install directory.
    const archive_case cases[] = {{1024, true}, {1023, false}};
    for (const archive_case& c : cases) {
        server.put("/m/4/m.zip", zip_archive_of_size(c.size));
        box_recorder recorder;
        module_line row(entry("4"));
        click_and_settle(row);
        ASSERT_TRUE(QTest::qWaitFor([&] { return icon_shown(&row); }, 10000));

        EXPECT_EQ(row.is_installed(), c.installs) << c.size;
        EXPECT_EQ(shows_installed(&row), c.installs) << c.size;
        EXPECT_EQ(QFileInfo(install_dir("4") + "/init.lua").isFile(), c.installs) << c.size;
        if (c.installs) {
            EXPECT_TRUE(recorder.boxes.empty()) << c.size;
        } else {
            EXPECT_FALSE(QFileInfo::exists(install_dir("4"))) << c.size;
            EXPECT_EQ(recorder.boxes,
                      (std::vector<shown_box>{
                          {QStringLiteral("模块下载失败"), QStringLiteral("请检查本地联网状态后稍后重试。")}}))
                << c.size;
        }
        // Clears the installation so that the next case starts with no directory.
        QDir(install_dir("4")).removeRecursively();
    }
}

// The switch area follows the archive's download up to the whole archive,
// every step on the user-interface thread.
TEST_F(modules, row_shows_the_download_progress_up_to_the_whole_archive)
{
    const std::string archive = zip_archive_of_size(400000);
    server.put("/m/5/m.zip", archive);
    // The stub sends 100000 of the 400000 bytes and then pauses, so the button must read 25% while
    // it waits: 100000 / 400000.
    server.stall_after("/m/5/m.zip", 100000);
    box_recorder recorder;
    module_line row(entry("5"));
    // Recording is connected before the click, so the first progress signal is caught too.
    const auto steps = ui_test::record_progress(&row, switch_button(&row));
    QTest::mouseClick(switch_button(&row), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return switch_button(&row)->text() == QStringLiteral("安装中 25%"); }, 10000))
        << switch_button(&row)->text().toStdString();

    server.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return row.is_installed(); }, 10000));
    EXPECT_EQ(switch_button(&row)->text(), QString());
    EXPECT_TRUE(recorder.boxes.empty());
    // With a known length, every step must announce the archive size as total, and the last step
    // must have received all of it and shown 100%.
    ui_test::expect_complete_progress(*steps, static_cast<qint64>(archive.size()), static_cast<qint64>(archive.size()),
                                      QStringLiteral("安装中 100%"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return icon_shown(&row); }, 10000));
}

// An archive must match the digest and size its catalogue entry publishes
// before anything is unpacked; an entry that publishes no digest is taken
// only over https or from this machine. An entry without an address fails
// as a download does.
TEST_F(modules, row_refuses_an_archive_that_does_not_match_its_entry)
{
    const std::string archive = zip_archive_of_size(2048);
    const std::string digest = tarn::sha256_hex(archive.data(), archive.size());
    server.put("/m/6/m.zip", archive);
    // Builds the digest and size an entry publishes. A default-constructed expectation publishes
    // neither.
    const auto expecting = [](const std::string& sha256, std::int64_t size) {
        tarn::download_expectation expected;
        expected.sha256 = sha256;
        expected.size = size;
        return expected;
    };
    const struct {
        const char* name;
        tarn::download_expectation expected;
        const char* url;     // null: the archive on the stub
        const char* refusal; // null: installs
    } cases[] = {
        {"wrong digest", expecting(tarn::sha256_hex("x", 1), 2048), nullptr, "校验和"},
        {"wrong size", expecting(digest, 2049), nullptr, "大小不符"},
        {"no digest over plain http from elsewhere", {}, "http://192.0.2.1/m/6/m.zip", "https"},
        {"no download address", {}, "", "请检查本地联网状态后稍后重试。"},
        {"no download address, with a digest", expecting(digest, 2048), "", "请检查本地联网状态后稍后重试。"},
        {"both right", expecting(digest, 2048), nullptr, nullptr},
        {"no digest from this machine", {}, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        module_entry e = entry("6");
        e.package = c.expected;
        // A null address keeps the stub's archive from entry(); "" leaves the entry with no
        // download address at all.
        if (c.url != nullptr)
            e.download = c.url;
        box_recorder recorder;
        module_line row(e);
        click_and_settle(row);
        ASSERT_TRUE(QTest::qWaitFor([&] { return icon_shown(&row); }, 10000));
        EXPECT_EQ(row.is_installed(), c.refusal == nullptr);
        if (!c.refusal) {
            EXPECT_TRUE(recorder.boxes.empty());
            // A successful case cleans up, because the next refusal case asserts that no install
            // directory exists.
            QDir(install_dir("6")).removeRecursively();
            continue;
        }
        EXPECT_FALSE(QFileInfo::exists(install_dir("6")));
        ASSERT_EQ(recorder.boxes.size(), 1u);
        EXPECT_EQ(recorder.boxes[0].content, QStringLiteral("模块下载失败"));
        EXPECT_TRUE(recorder.boxes[0].description.contains(QString::fromUtf8(c.refusal)))
            << recorder.boxes[0].description.toStdString();
    }
}

TEST_F(modules, row_installs_removes_to_the_trash_and_installs_again_in_the_same_directory)
{
    // One stored file padded with 1200 dashes, which keeps the archive over the 1023 bytes at
    // which archives are refused.
    server.put("/m/12/m.zip", zip_archive({{"lib/greet.lua", "return 'hi'\n" + std::string(1200, '-'), true}}));
    // Holding the archive lets the test see the row between its request and the answer.
    server.hold("/m/12/m.zip");
    module_line row(entry("12"));

    QTest::mouseClick(switch_button(&row), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requested("/m/12/m.zip") == 1; }, 10000));
    // Before any data arrives, the button shows the bare installing text with no share.
    EXPECT_EQ(switch_button(&row)->text(), QStringLiteral("安装中..."));
    server.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return switch_button(&row)->text().isEmpty(); }, 15000));
    EXPECT_TRUE(row.is_installed());
    EXPECT_TRUE(QFileInfo(install_dir("12") + "/lib/greet.lua").isFile());

    // Removal is checked right after the click without waiting, so it is expected to complete
    // synchronously.
    QTest::mouseClick(switch_button(&row), Qt::LeftButton);
    EXPECT_FALSE(row.is_installed());
    EXPECT_FALSE(shows_installed(&row));
    EXPECT_FALSE(QFileInfo::exists(install_dir("12")));
    // The directory keeps its id as its name inside the trash's files directory below the home
    // directory.
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path(".local/share/Trash/files/12/lib/greet.lua"))).isFile());

    // The third click installs again from the same address into the same directory.
    click_and_settle(row);
    EXPECT_TRUE(row.is_installed());
    EXPECT_TRUE(QFileInfo(install_dir("12") + "/lib/greet.lua").isFile());
    ASSERT_TRUE(QTest::qWaitFor([&] { return icon_shown(&row); }, 10000));
}

TEST_F(modules, row_keeps_a_module_it_cannot_move_to_the_trash)
{
    // The install directory is made by hand, so the row starts out installed.
    ASSERT_TRUE(QDir().mkpath(install_dir("12")));
    // The trash's files directory on another file system: the move fails.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path(".local/share/Trash/info"))));
    // The info directory makes the trash look present, while its files directory is a link onto
    // /proc.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc"), QString::fromStdString(path(".local/share/Trash/files"))));
    box_recorder recorder;
    module_line row(entry("12"));
    EXPECT_TRUE(row.is_installed());

    QTest::mouseClick(switch_button(&row), Qt::LeftButton);
    // A failed move shows the uninstall-failure message, and the directory, the row state and the
    // switch image all stay installed.
    EXPECT_EQ(recorder.boxes,
              (std::vector<shown_box>{{QStringLiteral("模块卸载失败"), QStringLiteral("请关闭所有网站后重试。")}}));
    EXPECT_TRUE(row.is_installed());
    EXPECT_TRUE(shows_installed(&row));
    EXPECT_TRUE(QFileInfo(install_dir("12")).isDir());
    ASSERT_TRUE(QTest::qWaitFor([&] { return icon_shown(&row); }, 10000));
}

TEST_F(modules, row_moves_an_archive_it_cannot_unpack_out_of_the_way)
{
    // 2048 bytes passes the size floor but is not a zip archive. The failure shows a different
    // title from a refused download, and no install directory is left behind.
    server.put("/m/6/m.zip", std::string(2048, 'x'));
    box_recorder recorder;
    module_line row(entry("6"));
    click_and_settle(row);
    EXPECT_EQ(
        recorder.boxes,
        (std::vector<shown_box>{{QStringLiteral("模块安装失败"), QStringLiteral("请检查本地联网状态后稍后重试。")}}));
    EXPECT_FALSE(row.is_installed());
    EXPECT_FALSE(shows_installed(&row));
    EXPECT_FALSE(QFileInfo::exists(install_dir("6")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return icon_shown(&row); }, 10000));
}

TEST_F(modules, row_destroyed_while_downloading_drops_its_results)
{
    server.put("/m/8/icon.pgm", pgm_of_size(64));
    server.put("/m/8/m.zip", zip_archive_of_size(2048));
    // Both the icon and the archive are held, so the row is destroyed with two downloads in
    // flight.
    server.hold("/m/8/icon.pgm");
    server.hold("/m/8/m.zip");
    box_recorder recorder;
    {
        module_line row(entry("8"));
        QTest::mouseClick(switch_button(&row), Qt::LeftButton);
        // Both requests must have reached the stub before the row leaves scope; otherwise the row
        // could be gone before either worker started.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return server.requested("/m/8/icon.pgm") == 1 && server.requested("/m/8/m.zip") == 1; }, 10000));
    }
    server.release();
    // Both held answers must have been sent after the row went away before the test checks for
    // stray results.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return server.answered("/m/8/icon.pgm") == 1 && server.answered("/m/8/m.zip") == 1; }, 10000));
    // The workers end right after their answers; give a dropped result time
    // to reach the event loop if it wrongly could.
    QTest::qWait(300);
    EXPECT_TRUE(recorder.boxes.empty());
    // Neither a message box nor an installation may come from the dropped results.
    EXPECT_FALSE(QFileInfo::exists(install_dir("8")));
}

} // namespace
