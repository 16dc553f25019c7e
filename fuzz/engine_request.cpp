// The engine's request path: any bytes as what a client sends on one
// connection, read request after request by the engine's own parser with its
// limits, each target then mapped onto a small web root by the engine's own
// routing, once with .lua files open to URLs and once without. Whatever it
// would send or run must be a regular file under the web root (resolved),
// a .lua file is never sent as text, and a directory redirect stays on this
// host.

#include "engine/request_parser.h"
#include "engine/request_route.h"
#include "fuzz/scratch_dir.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace fs = std::filesystem;
namespace asio = boost::asio;
namespace http = boost::beast::http;

namespace {

void fail(const std::string& what, std::string_view target)
{
    std::fprintf(stderr, "%s (target \"%.*s\")\n", what.c_str(), static_cast<int>(target.size()), target.data());
    std::abort();
}

void write_text(const fs::path& file, const std::string& text)
{
    fuzz::write_bytes(file.string(), reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// box/secret.txt lies outside; box/root is the web root, with files, a
// directory with a Lua index, one without an index, one whose name starts
// with a backslash, a link inside, links out (to a file, to a directory,
// dangling) and a dangling link inside.
engine::site_settings make_site()
{
    const fs::path box = fs::path(fuzz::scratch_dir()) / "engine_request";
    const fs::path root = box / "root";
    fs::create_directories(root / "docs");
    fs::create_directories(root / "empty");
    fs::create_directories(root / "\\h"); // short, for mutations to find
    write_text(box / "secret.txt", "secret");
    write_text(root / "index.html", "<h1>home</h1>");
    write_text(root / "style.css", "h1 {}");
    write_text(root / "page.lua", "print('page')");
    write_text(root / "missing.lua", "print('missing')");
    write_text(root / "docs" / "index.lua", "print('docs')");
    write_text(root / "docs" / "readme.txt", "readme");
    write_text(root / "empty" / "notes.txt", "notes");
    fs::create_symlink("../secret.txt", root / "out");
    fs::create_directory_symlink("..", root / "up");
    fs::create_symlink("/nonexistent-velquin/x", root / "dangling");
    fs::create_symlink("../nowhere.txt", root / "dangling_out");
    fs::create_directory_symlink("docs", root / "inside");
    fs::create_symlink("nothing.txt", root / "dangling_in");

    engine::site_settings site;
    site.web_root = fs::canonical(root);
    site.default_index = {"index.html", "index.htm", "index.lua"};
    site.default_404 = "missing.lua";
    site.max_upload_bytes = 1024;
    return site;
}

bool is_under(const fs::path& root, const fs::path& file)
{
    return std::mismatch(root.begin(), root.end(), file.begin(), file.end()).first == root.end();
}

void check_route(const engine::site_settings& site, std::string_view target)
{
    using action = engine::request_route::action;
    const engine::request_route to = engine::route_request(site, target);
    if (to.what == action::redirect) {
        // A browser reads a backslash there as a slash: "/\host" is "//host".
        if (to.location.empty() || to.location.front() != '/'
            || (to.location.size() > 1 && (to.location[1] == '/' || to.location[1] == '\\')))
            fail("a redirect leaves this host: " + to.location, target);
        return;
    }
    if (to.what != action::file && to.what != action::page)
        return;
    std::error_code ec;
    const fs::path real = fs::canonical(to.file, ec);
    if (ec || !fs::is_regular_file(real, ec))
        fail("serves what is no regular file: " + to.file.string(), target);
    if (!is_under(site.web_root, real))
        fail("serves a file outside the web root: " + real.string(), target);
    if (to.what == action::file && real.extension() == ".lua")
        fail("sends the source of a page: " + real.string(), target);
    // Without direct URL mapping only a directory's index page or the 404 page runs.
    if (to.what == action::page && !site.direct_url_mapping && to.status != 404 && to.path.back() != '/')
        fail("runs a page asked for by URL with direct_url_mapping off: " + real.string(), target);
}

// The bytes as a socket would give them, then the end of the stream.
class input_stream {
public:
    explicit input_stream(std::string_view bytes) : rest_(bytes) {}

    template <class Buffers>
    std::size_t read_some(const Buffers& buffers, boost::system::error_code& ec)
    {
        if (rest_.empty()) {
            ec = asio::error::eof;
            return 0;
        }
        ec = {};
        const std::size_t n = asio::buffer_copy(buffers, asio::buffer(rest_.data(), rest_.size()));
        rest_.remove_prefix(n);
        return n;
    }

    template <class Buffers>
    std::size_t read_some(const Buffers& buffers)
    {
        boost::system::error_code ec;
        const std::size_t n = read_some(buffers, ec);
        if (ec)
            throw boost::system::system_error(ec);
        return n;
    }

private:
    std::string_view rest_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    static engine::site_settings site = make_site();
    input_stream stream(std::string_view(reinterpret_cast<const char*>(data), size));
    boost::beast::flat_buffer buffer;
    // As a connection does: a head, its limits, the body, the next request.
    for (;;) {
        std::optional<engine::request_parser> parser;
        engine::prepare_parser(parser);
        boost::system::error_code ec;
        http::read_header(stream, buffer, *parser, ec);
        if (ec || !engine::limit_body(*parser, site))
            break;
        http::read(stream, buffer, *parser, ec);
        if (ec)
            break;
        const std::string target(parser->get().target());
        for (const bool mapping : {true, false}) {
            site.direct_url_mapping = mapping;
            check_route(site, target);
        }
        if (!parser->get().keep_alive())
            break;
    }
    return 0;
}
