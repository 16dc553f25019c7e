// A site over HTTPS in a real browser: the engine serves demo.localhost with
// a certificate from the local authority, and Debian's Chromium, headless
// with a temporary HOME, loads it. Before the trust step put the authority
// into that HOME's NSS database the browser refuses the certificate; after
// it, the page's text arrives and no certificate error is reported.

#include "app/local_authority.h"
#include "app/trust_stores.h"
#include "tests/engine/engine_fixture.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>

namespace {

struct page_load {
    QString dom;
    QString log;
};

class browser_https : public tools_test::velquin_engine {
protected:
    void SetUp() override
    {
        velquin_engine::SetUp();
        chromium = QStandardPaths::findExecutable("chromium");
        if (chromium.isEmpty())
            GTEST_SKIP() << "chromium is not installed (scripts/install_deps.sh installs it)";
        const site_certificate made = issue_site_certificate(1, "demo.localhost");
        ASSERT_EQ(made.error, QString());
        config.erase("demo.test/port");
        config.erase("demo.test/https");
        config["website/domain"] = "demo.localhost";
        config["demo.localhost/port"] = std::to_string(port);
        config["demo.localhost/https"] = "1";
        config["demo.localhost/ssl_key"] = made.key_path.toStdString();
        config["demo.localhost/ssl_pem"] = made.pem_path.toStdString();
        start_and_wait_until_serving();
    }

    // The DOM Chromium dumps for the site's home page and what it logged,
    // with the temporary HOME (whose ~/.pki/nssdb it reads) and a fresh
    // profile each time.
    page_load load(const std::string& profile) const
    {
        QProcess browser;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString(home()));
        browser.setProcessEnvironment(environment);
        browser.start(chromium,
                      {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                       "--disable-background-networking", "--disable-component-update", "--disable-sync",
                       QString::fromStdString("--user-data-dir=" + path(profile)), "--dump-dom",
                       QString("https://demo.localhost:%1/").arg(port)});
        page_load loaded;
        // Within the test's own time limit, twice over.
        if (!browser.waitForFinished(50000)) {
            browser.kill();
            browser.waitForFinished(5000);
            ADD_FAILURE() << "chromium did not end within 50 s";
        }
        loaded.dom = QString::fromUtf8(browser.readAllStandardOutput());
        loaded.log = QString::fromUtf8(browser.readAllStandardError());
        return loaded;
    }

    QString chromium;
};

TEST_F(browser_https, the_page_loads_once_the_authority_is_trusted_and_not_before)
{
    const page_load untrusted = load("profile-untrusted");
    EXPECT_FALSE(untrusted.dom.contains("<h1>home</h1>")) << untrusted.dom.toStdString();
    EXPECT_TRUE(untrusted.log.contains("ERR_CERT_AUTHORITY_INVALID")) << untrusted.log.toStdString();

    const std::vector<nss_store> stores = find_nss_stores(QString::fromStdString(home()));
    ASSERT_FALSE(stores.empty());
    EXPECT_EQ(stores.front().dir, QString::fromStdString(path(".pki/nssdb")));
    ASSERT_EQ(nss_trust(stores.front(), authority_name(), authority_pem_path()), QString());

    const page_load trusted = load("profile-trusted");
    EXPECT_TRUE(trusted.dom.contains("<h1>home</h1>")) << trusted.dom.toStdString() << trusted.log.toStdString();
    EXPECT_FALSE(trusted.log.contains("ERR_CERT")) << trusted.log.toStdString();
}

} // namespace
