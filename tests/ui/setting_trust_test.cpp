// The settings page's local authority section in a temporary HOME: the line
// per store before and after "信任" and "取消信任", with the real certutil.
// The privileged helper is not beside the test program, so the system's
// store, where this machine has one, is reported as not changed, never
// shown as done.

#include "app/local_authority.h"
#include "app/system_anchors.h"
#include "tests/ui/website_test_home.h"
#include "ui/setting.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

using website_test::box_recorder;
using website_test::shown_box;

class setting_trust : public website_test::site_home {
protected:
    static QString text(setting& page, const char* name) { return page.findChild<QLabel*>(name)->text(); }

    static std::vector<shown_box> click(setting& page, const char* name)
    {
        box_recorder recorder;
        QTest::mouseClick(page.findChild<QPushButton*>(name), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !recorder.boxes.empty(); }, 30000)) << "no message came";
        return recorder.boxes;
    }
};

TEST_F(setting_trust, trust_and_untrust_change_every_browser_store_and_each_line_says_so)
{
    setting page;
    page.show();
    // The stores are looked at on a worker; the page goes on meanwhile.
    const QString chromium_line = QStringLiteral("Chrome / Chromium（~/.pki/nssdb）：");
    ASSERT_TRUE(QTest::qWaitFor([&] { return text(page, "label_ca_stores").contains(chromium_line); }, 30000));
    EXPECT_EQ(text(page, "label_ca_name"), QStringLiteral("尚未创建，信任时创建"));
    EXPECT_TRUE(text(page, "label_ca_stores").contains(chromium_line + "未信任"))
        << text(page, "label_ca_stores").toStdString();

    const system_anchor_store* system = find_system_anchor_store();
    const std::vector<shown_box> trusted = click(page, "btn_ca_trust");
    ASSERT_EQ(trusted.size(), 1u);
    if (system) {
        EXPECT_EQ(trusted[0].content, QStringLiteral("部分证书库未能信任"));
        EXPECT_TRUE(trusted[0].description.startsWith(
            QStringLiteral("系统证书库（%1）：未找到 ").arg(QString::fromStdString(system->family))))
            << trusted[0].description.toStdString();
    } else {
        EXPECT_EQ(trusted[0], (shown_box{"已信任本地证书", "正在运行的浏览器需重新启动"}));
    }
    EXPECT_EQ(text(page, "label_ca_name"), authority_name());
    const QString lines = text(page, "label_ca_stores");
    EXPECT_TRUE(lines.contains(chromium_line + "已信任")) << lines.toStdString();
    if (system) {
        EXPECT_TRUE(
            lines.contains(QStringLiteral("系统证书库（%1）：未信任").arg(QString::fromStdString(system->family))))
            << lines.toStdString();
    }

    EXPECT_EQ(click(page, "btn_ca_untrust"),
              (std::vector<shown_box>{{"已取消信任本地证书", "正在运行的浏览器需重新启动"}}));
    EXPECT_TRUE(text(page, "label_ca_stores").contains(chromium_line + "未信任"))
        << text(page, "label_ca_stores").toStdString();
}

} // namespace
