// The privileged helper as the program it is: what it refuses (a name that
// is not a host name, an unknown command, a file argument when pkexec ran
// it, input that is not a certificate), each with a message and a non-zero
// status and the file untouched, and what it does to a hosts file it may
// edit.

#include "tests/support/temp_home.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <string>

namespace {

struct run_result {
    int status = -1;
    QString errors;
};

class velquin_admin : public test_support::temp_home {
protected:
    void SetUp() override
    {
        temp_home::SetUp();
        write_file("hosts", original);
    }

    run_result run(const QStringList& arguments, const QString& pkexec_uid = QString(),
                   const QByteArray& input = QByteArray()) const
    {
        QProcess helper;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("PKEXEC_UID");
        if (!pkexec_uid.isNull())
            environment.insert("PKEXEC_UID", pkexec_uid);
        helper.setProcessEnvironment(environment);
        helper.start(VELQUIN_ADMIN, arguments);
        helper.write(input);
        helper.closeWriteChannel();
        run_result result;
        if (helper.waitForFinished(10000) && helper.exitStatus() == QProcess::NormalExit)
            result.status = helper.exitCode();
        result.errors = QString::fromUtf8(helper.readAllStandardError());
        return result;
    }

    QString hosts() const { return QString::fromStdString(path("hosts")); }

    const std::string original = "127.0.0.1 localhost\n";
};

TEST_F(velquin_admin, refuses_with_a_message_and_leaves_the_file)
{
    const struct {
        const char* why;
        QStringList arguments;
        QString pkexec_uid;
        const char* message;
    } cases[] = {
        {"bad name", {"--hosts-file", hosts(), "add", "bad_name.test"}, {}, "not a host name: bad_name.test"},
        {"name that is an option", {"--hosts-file", hosts(), "add", "--all"}, {}, "not a host name: --all"},
        {"one bad among good", {"--hosts-file", hosts(), "add", "a.test", "a.test;rm"}, {}, "not a host name"},
        {"no name", {"--hosts-file", hosts(), "remove"}, {}, "needs 1 to 64 names"},
        {"unknown command", {"--hosts-file", hosts(), "list"}, {}, "unknown command: list"},
        {"nothing", {}, {}, "usage"},
        {"file under pkexec",
         {"--hosts-file", hosts(), "add", "demo.test"},
         "1000",
         "not taken when run through pkexec"},
        {"empty PKEXEC_UID", {"--hosts-file", hosts(), "add", "demo.test"}, "", "not taken when run through pkexec"},
        {"trust with arguments", {"trust", "/etc/passwd"}, {}, "trust takes no argument"},
    };
    for (const auto& c : cases) {
        const run_result result = run(c.arguments, c.pkexec_uid);
        EXPECT_EQ(result.status, 2) << c.why;
        EXPECT_TRUE(result.errors.contains(c.message)) << c.why << ": " << result.errors.toStdString();
        EXPECT_EQ(read_file("hosts"), original) << c.why;
    }
}

TEST_F(velquin_admin, refuses_input_that_is_not_one_certificate)
{
    const QByteArray inputs[] = {
        "",
        "not a certificate\n",
        "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n-----BEGIN PRIVATE KEY-----\n",
        "-----BEGIN CERTIFICATE-----\nAA$(reboot)AA\n-----END CERTIFICATE-----\n",
    };
    for (const QByteArray& input : inputs) {
        const run_result result = run({"trust"}, QString(), input);
        EXPECT_EQ(result.status, 2) << input.toStdString();
        EXPECT_FALSE(result.errors.isEmpty());
    }
}

TEST_F(velquin_admin, adds_and_removes_the_names_of_the_block_in_the_file_it_is_given)
{
    ASSERT_EQ(run({"--hosts-file", hosts(), "add", "demo.test", "b.test"}).status, 0);
    const std::string added = read_file("hosts");
    EXPECT_NE(added.find(original), std::string::npos);
    EXPECT_NE(added.find("\n127.0.0.1 demo.test\n::1 demo.test\n127.0.0.1 b.test\n::1 b.test\n"), std::string::npos);
    EXPECT_EQ(run({"--hosts-file", hosts(), "add", "demo.test"}).status, 0);
    EXPECT_EQ(read_file("hosts"), added);
    ASSERT_EQ(run({"--hosts-file", hosts(), "remove", "demo.test", "b.test"}).status, 0);
    EXPECT_EQ(read_file("hosts"), original);

    const run_result missing = run({"--hosts-file", hosts() + ".none", "add", "demo.test"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.errors.contains("hosts.none")) << missing.errors.toStdString();
}

} // namespace
