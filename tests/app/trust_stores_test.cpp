// The browsers' stores in a temporary HOME, changed with the real certutil:
// which databases are found, trusting makes ~/.pki/nssdb when no browser
// has, and the authority goes in and out of every store.

#include "app/trust_stores.h"

#include "app/local_authority.h"
#include "tests/app/app_home.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace {

// The stores are looked up under the temporary home, and the databases in them are made and
// changed with the real certutil.
class trust_stores : public app_test::app_home {
protected:
    QString home_dir() const { return QString::fromStdString(home()); }

    // A database as a browser leaves it.
    void make_database(const QString& relative) const
    {
        const QString dir = home_dir() + "/" + relative;
        ASSERT_TRUE(QDir().mkpath(dir));
        // certutil -N creates an empty sql-format database, --empty-password keeps it from
        // prompting, and a nonzero exit fails the test.
        ASSERT_EQ(QProcess::execute("certutil", {"-N", "-d", "sql:" + dir, "--empty-password"}), 0);
    }

    // Each store becomes its label, a space and its directory relative to home, in the order
    // find_nss_stores returns them, so one comparison checks naming, place and order together.
    std::vector<QString> labels() const
    {
        std::vector<QString> found;
        for (const nss_store& store : find_nss_stores(home_dir()))
            found.push_back(store.label + " " + QDir(home_dir()).relativeFilePath(store.dir));
        return found;
    }
};

TEST_F(trust_stores, finds_chromium_and_every_firefox_profile_and_always_the_shared_store)
{
    // With no database made yet, the shared ~/.pki/nssdb store is still listed, because trusting
    // creates it when no browser has.
    EXPECT_EQ(labels(), std::vector<QString>{"Chrome / Chromium .pki/nssdb"});
    make_database(".mozilla/firefox/abc.default-release");
    make_database("snap/firefox/common/.mozilla/firefox/snap1.default");
    make_database(".var/app/org.mozilla.firefox/.mozilla/firefox/flat.default");
    make_database(".config/mozilla/firefox/xdg.default");
    make_database("snap/chromium/current/.pki/nssdb");
    // A profile directory without a database is no store.
    ASSERT_TRUE(QDir().mkpath(home_dir() + "/.mozilla/firefox/empty.profile"));
    EXPECT_EQ(labels(),
              (std::vector<QString>{
                  "Chrome / Chromium .pki/nssdb",
                  "Chromium (snap) snap/chromium/current/.pki/nssdb",
                  "Firefox (abc.default-release) .mozilla/firefox/abc.default-release",
                  "Firefox (xdg.default) .config/mozilla/firefox/xdg.default",
                  "Firefox snap (snap1.default) snap/firefox/common/.mozilla/firefox/snap1.default",
                  "Firefox Flatpak (flat.default) .var/app/org.mozilla.firefox/.mozilla/firefox/flat.default",
              }));
}

TEST_F(trust_stores, trust_puts_the_authority_into_every_store_and_untrust_takes_it_out)
{
    ASSERT_EQ(ensure_authority(), QString());
    make_database(".mozilla/firefox/abc.default-release");
    const std::vector<nss_store> stores = find_nss_stores(home_dir());
    // Two stores: the shared one, which is always listed, and the single profile just made.
    ASSERT_EQ(stores.size(), 2u);
    for (const nss_store& store : stores)
        EXPECT_EQ(nss_state(store, authority_name()), store_state::not_trusted) << store.label.toStdString();

    for (const nss_store& store : stores) {
        EXPECT_EQ(nss_trust(store, authority_name(), authority_pem_path()), QString());
        // Twice: one certificate of the name, still trusted.
        EXPECT_EQ(nss_trust(store, authority_name(), authority_pem_path()), QString());
        EXPECT_EQ(nss_state(store, authority_name()), store_state::trusted) << store.label.toStdString();
    }
    // cert9.db shows that trusting created a real database in the shared directory, which held
    // nothing before.
    EXPECT_TRUE(QFileInfo::exists(home_dir() + "/.pki/nssdb/cert9.db"));
    // Trusted as an authority for web sites.
    QProcess listing;
    listing.start("certutil", {"-L", "-d", "sql:" + stores[0].dir});
    ASSERT_TRUE(listing.waitForFinished(10000));
    const QString listed = QString::fromUtf8(listing.readAllStandardOutput());
    // In certutil's listing, C in the first trust field marks a trusted authority for SSL and the
    // empty fields give no mail or code-signing trust; escaping keeps characters of the name from
    // acting as regex syntax.
    EXPECT_TRUE(listed.contains(QRegularExpression(QRegularExpression::escape(authority_name()) + " +C,,")))
        << listed.toStdString();

    for (const nss_store& store : stores) {
        EXPECT_EQ(nss_untrust(store, authority_name()), QString());
        EXPECT_EQ(nss_state(store, authority_name()), store_state::not_trusted) << store.label.toStdString();
    }
}

TEST_F(trust_stores, a_certificate_that_cannot_be_read_is_a_failure_with_certutil_s_reason)
{
    // The store is built by hand rather than found, and the PEM path names no file, so certutil
    // cannot read the certificate.
    const nss_store store{"Chrome / Chromium", home_dir() + "/.pki/nssdb"};
    const QString failure = nss_trust(store, "Velquin local CA test", home_dir() + "/missing.pem");
    EXPECT_FALSE(failure.isEmpty());
    // A failed trust leaves no certificate of that name, so the state still reads not_trusted.
    EXPECT_EQ(nss_state(store, "Velquin local CA test"), store_state::not_trusted);
}

} // namespace
