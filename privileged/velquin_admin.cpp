// velquin-admin: the few changes of the system that a site needs and only
// root may make, run by the manager through pkexec (the polkit action
// org.velquin.manager.admin) or by root directly:
//
//   velquin-admin [--hosts-file FILE] add NAME...      lines for NAME in the hosts file's block
//   velquin-admin [--hosts-file FILE] remove NAME...   those lines out again
//   velquin-admin trust      the certificate on standard input into the system's store
//   velquin-admin untrust    out of it again
//
// It takes arguments, never a command line, and nothing else: a NAME must
// be a host name (app/host_names.h); FILE (for trying it on a copy) is
// refused when pkexec ran it, as the user who asked must not choose which
// file root writes. The certificate is added as the asking user's own file.
// Every refusal and failure exits non-zero with a line on standard error.

#include "app/atomic_file.h"
#include "app/host_names.h"
#include "app/hosts_block.h"
#include "app/system_anchors.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int refused = 2;
constexpr int failed = 1;
constexpr std::size_t most_names = 64;
constexpr std::size_t most_certificate_bytes = 64 * 1024;

int refuse(const std::string& why)
{
    std::cerr << "velquin-admin: " << why << "\n";
    return refused;
}

int fail(const std::string& why)
{
    std::cerr << "velquin-admin: " << why << "\n";
    return failed;
}

// The user on whose behalf it runs: pkexec's caller, else the real user.
unsigned int asking_uid()
{
    const char* pkexec_uid = std::getenv("PKEXEC_UID");
    if (pkexec_uid && *pkexec_uid) {
        char* end = nullptr;
        const unsigned long uid = std::strtoul(pkexec_uid, &end, 10);
        if (end && *end == '\0')
            return static_cast<unsigned int>(uid);
    }
    return ::getuid();
}

// One PEM certificate and nothing else: the begin and end lines around
// lines of base64.
bool is_pem_certificate(const std::string& text)
{
    static const std::string begin = "-----BEGIN CERTIFICATE-----\n";
    static const std::string end = "-----END CERTIFICATE-----\n";
    if (text.size() < begin.size() + end.size() || text.compare(0, begin.size(), begin) != 0
        || text.compare(text.size() - end.size(), end.size(), end) != 0)
        return false;
    for (std::size_t i = begin.size(); i < text.size() - end.size(); ++i) {
        const char c = text[i];
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=' || c == '\n'))
            return false;
    }
    return true;
}

// Runs the store's rebuild command with a fixed environment.
int rebuild(const system_anchor_store& store)
{
    std::vector<char*> argv;
    for (const std::string& part : store.rebuild)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    char* env[] = {path, nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), env) != 0)
        return fail(store.rebuild.front() + ": " + std::strerror(errno));
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return fail(store.rebuild.front() + " failed");
    return 0;
}

int trust(bool add)
{
    const system_anchor_store* store = find_system_anchor_store();
    if (!store)
        return fail("no known store of trusted authorities on this system");
    const std::string file = system_anchor_file(*store, asking_uid());
    if (add) {
        std::string certificate(most_certificate_bytes + 1, '\0');
        std::cin.read(certificate.data(), static_cast<std::streamsize>(certificate.size()));
        certificate.resize(static_cast<std::size_t>(std::cin.gcount()));
        if (certificate.size() > most_certificate_bytes || !is_pem_certificate(certificate))
            return refuse("standard input is not one PEM certificate");
        std::string error;
        if (write_atomically(file, certificate, 0644, error) != atomic_write::written)
            return fail(error);
    } else if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        return fail(file + ": " + std::strerror(errno));
    }
    return rebuild(*store);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string hosts_file = "/etc/hosts";
    if (!args.empty() && args.front() == "--hosts-file") {
        const char* pkexec_uid = std::getenv("PKEXEC_UID");
        if (pkexec_uid)
            return refuse("a file argument is not taken when run through pkexec");
        if (args.size() < 2)
            return refuse("--hosts-file needs a file");
        hosts_file = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty())
        return refuse("usage: velquin-admin [--hosts-file FILE] add|remove NAME... | trust | untrust");

    const std::string verb = args.front();
    args.erase(args.begin());
    if (verb == "trust" || verb == "untrust") {
        if (!args.empty() || hosts_file != "/etc/hosts")
            return refuse(verb + " takes no argument");
        if (::geteuid() != 0)
            return refuse(verb + " must run as root");
        return trust(verb == "trust");
    }
    if (verb != "add" && verb != "remove")
        return refuse("unknown command: " + verb);
    if (args.empty() || args.size() > most_names)
        return refuse(verb + " needs 1 to " + std::to_string(most_names) + " names");
    for (const std::string& name : args) {
        if (!is_host_name(name))
            return refuse("not a host name: " + name);
    }
    const std::string error =
        hosts_block::edit_file(hosts_file, verb == "add" ? hosts_block::edit::add : hosts_block::edit::remove, args);
    return error.empty() ? 0 : fail(error);
}
