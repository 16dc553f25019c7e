// The local authority and a site's certificate, made by the transfer module
// in a temporary HOME and checked with OpenSSL's own command: the chain
// verifies against the authority (and not against another one), the
// subjectAltName is the domain, the validity is within its bound, and no
// key is readable by others.

#include "app/local_authority.h"

#include "app/data_root.h"
#include "tests/app/app_home.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace {

// root_path joins onto the data root, and home_path joins onto the temporary home, which is where
// OpenSSL output and copied files are looked for.
class local_authority : public app_test::app_home {
protected:
    QString root_path(const QString& relative) const { return data_root_path() + "/" + relative; }
    QString home_path(const QString& relative) const { return QString::fromStdString(path(relative.toStdString())); }

    // openssl's output, merged; its exit code in `status`.
    QString openssl(const QStringList& arguments, int* status = nullptr) const
    {
        // openssl is started by name and found through PATH.
        QProcess tool;
        // Errors and normal output come back as one string, which the assertions print when they
        // fail.
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start("openssl", arguments);
        const bool ended = tool.waitForFinished(20000);
        if (status)
            *status = ended && tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
        return QString::fromUtf8(tool.readAll());
    }

    // Days between the certificate's notBefore and notAfter.
    qint64 valid_days(const QString& pem) const
    {
        // These options print the lines "notBefore=..." and "notAfter=...", in that order.
        const QString dates = openssl({"x509", "-in", pem, "-noout", "-startdate", "-enddate"});
        const QRegularExpression pattern("notBefore=(.*)\nnotAfter=(.*)\n");
        const QRegularExpressionMatch match = pattern.match(dates);
        EXPECT_TRUE(match.hasMatch()) << dates.toStdString();
        auto parse = [](QString text) {
            // OpenSSL pads a one-digit day with two spaces, as in "Mar  2 10:30:00 2024 GMT".
            // Collapsing the spaces and dropping " GMT" gives "Mar 2 10:30:00 2024", which the
            // format parses.
            return QDateTime::fromString(text.replace(QRegularExpression(" +"), " ").remove(" GMT"),
                                         "MMM d HH:mm:ss yyyy");
        };
        return parse(match.captured(1)).daysTo(parse(match.captured(2)));
    }

    static QFile::Permissions others(const QString& path)
    {
        // Only the read and write bits for group and others are checked, so an empty result means
        // nobody but the owner can read or change the path.
        return QFileInfo(path).permissions()
            & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther);
    }
};

TEST_F(local_authority, a_site_certificate_chains_to_the_authority_and_names_its_domain)
{
    // The authority is made on the first site certificate and does not exist before it.
    EXPECT_FALSE(authority_exists());
    const site_certificate made = issue_site_certificate(7, "demo.localhost");
    ASSERT_EQ(made.error, QString());
    ASSERT_TRUE(authority_exists());
    // A site's files go under site/<id>/ssl/ and are named after the domain.
    EXPECT_EQ(made.key_path, root_path("site/7/ssl/demo.localhost.key"));
    EXPECT_EQ(made.pem_path, root_path("site/7/ssl/demo.localhost.pem"));

    int status = -1;
    // A plain verify checks only the chain to the authority.
    const QString verified = openssl({"verify", "-CAfile", authority_pem_path(), made.pem_path}, &status);
    EXPECT_EQ(status, 0) << verified.toStdString();
    EXPECT_TRUE(verified.contains(": OK")) << verified.toStdString();
    // As a server for that name: the purpose and the host are checked too.
    const QString as_server = openssl({"verify", "-CAfile", authority_pem_path(), "-purpose", "sslserver",
                                       "-verify_hostname", "demo.localhost", made.pem_path},
                                      &status);
    EXPECT_EQ(status, 0) << as_server.toStdString();
    // The same certificate checked for another host name must fail, which shows that the hostname
    // check really reads the certificate's names.
    openssl({"verify", "-CAfile", authority_pem_path(), "-verify_hostname", "other.localhost", made.pem_path}, &status);
    EXPECT_NE(status, 0) << "the certificate passes for a name it does not hold";

    const QString text = openssl({"x509", "-in", made.pem_path, "-noout", "-text"});
    EXPECT_TRUE(text.contains("DNS:demo.localhost")) << text.toStdString();
    EXPECT_TRUE(text.contains("CA:FALSE"));
    // prime256v1 is OpenSSL's name for the P-256 curve, so the site key is an EC key on it.
    EXPECT_TRUE(text.contains("prime256v1"));
    const qint64 site_days = valid_days(made.pem_path);
    // The site certificate's validity must fall between 820 and 825 days.
    EXPECT_GE(site_days, 820);
    EXPECT_LE(site_days, 825);

    const QString authority = openssl({"x509", "-in", authority_pem_path(), "-noout", "-text"});
    EXPECT_TRUE(authority.contains("CA:TRUE")) << authority.toStdString();
    EXPECT_TRUE(authority.contains(authority_name())) << authority.toStdString();
    // The authority's name contains an @ and appears in the authority certificate's text.
    EXPECT_TRUE(authority_name().contains("@"));
    EXPECT_GE(valid_days(authority_pem_path()), 3650);

    // The key matches the certificate.
    EXPECT_EQ(openssl({"pkey", "-in", made.key_path, "-pubout"}),
              openssl({"x509", "-in", made.pem_path, "-noout", "-pubkey"}));

    EXPECT_EQ(others(made.key_path), QFile::Permissions());
    EXPECT_EQ(others(authority_key_path()), QFile::Permissions());
    // For the authority's directory, missing group and other read bits also mean they cannot list
    // it.
    EXPECT_EQ(others(authority_dir()), QFile::Permissions());
}

TEST_F(local_authority, the_authority_is_made_once_and_another_one_does_not_verify)
{
    ASSERT_EQ(ensure_authority(), QString());
    // The authority's first PEM is kept, so a later change to it can be detected.
    const QByteArray first = read_file(".velquin/ca/velquin-ca.pem").c_str();
    const site_certificate a = issue_site_certificate(1, "a.localhost");
    // An IP literal is accepted and ends up as an IP Address entry rather than a DNS one.
    const site_certificate ip = issue_site_certificate(1, "127.0.0.1");
    ASSERT_EQ(a.error, QString());
    ASSERT_EQ(ip.error, QString());
    // Issuing two more certificates left the authority file unchanged, so it was not made again.
    EXPECT_EQ(read_file(".velquin/ca/velquin-ca.pem").c_str(), first);
    EXPECT_TRUE(openssl({"x509", "-in", ip.pem_path, "-noout", "-text"}).contains("IP Address:127.0.0.1"));

    // Another data root's authority: the first one's certificate does not
    // chain to it.
    const QString kept = home_path("first-ca.pem");
    // Saving the first authority and then deleting both of its files makes the next issue create a
    // new authority.
    ASSERT_TRUE(QFile::copy(authority_pem_path(), kept));
    ASSERT_TRUE(QFile::remove(authority_pem_path()));
    ASSERT_TRUE(QFile::remove(authority_key_path()));
    const site_certificate b = issue_site_certificate(1, "a.localhost");
    ASSERT_EQ(b.error, QString());
    int status = -1;
    // The new site certificate must not verify against the saved first authority, only against the
    // new one.
    openssl({"verify", "-CAfile", kept, b.pem_path}, &status);
    EXPECT_NE(status, 0);
    openssl({"verify", "-CAfile", authority_pem_path(), b.pem_path}, &status);
    EXPECT_EQ(status, 0);
}

TEST_F(local_authority, refuses_names_that_are_no_host_and_reports_files_it_cannot_write)
{
    // Refused names: one climbing out of the directory, one with a slash, an empty one, and one
    // with an underscore.
    for (const QString& name : {QString("../escape"), QString("a/b.test"), QString(""), QString("bad_name.test")}) {
        const site_certificate made = issue_site_certificate(3, name);
        EXPECT_FALSE(made.error.isEmpty()) << name.toStdString();
        // A refused name reports an error and leaves the paths empty.
        EXPECT_TRUE(made.key_path.isEmpty());
    }
    // The "../escape" name wrote no file next to the data root.
    EXPECT_FALSE(QFileInfo::exists(root_path("escape.key")));

    // An ssl directory that cannot be written: a file stands where it goes.
    write_file(".velquin/site/4", "not a directory");
    const site_certificate blocked = issue_site_certificate(4, "demo.localhost");
    EXPECT_FALSE(blocked.error.isEmpty());
    EXPECT_TRUE(blocked.pem_path.isEmpty());
}

} // namespace
