// The local download server: serves a download tree on 127.0.0.1 and prints
// the port it listens on. Switches inject faults for tests.

#include "serving/serve_until_signal.h"
#include "tarn/file.h"
#include "tools/download_server/fault_responder.h"
#include "tools/download_server/tree_server.h"

#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace {

// Printed after every parse error, below the specific message.
const char* const usage = "usage: velquin_download_server --root DIR [--port N] [--port-file FILE] [faults...]\n"
                          "Serves DIR on 127.0.0.1 at port N (a free one when 0 or absent) and prints the port.\n"
                          "Faults, for one request path or \"*\" for all; several may be combined:\n"
                          "  --status PATH=CODE      answer CODE instead of 200, with the same body\n"
                          "  --truncate PATH=BYTES   announce the whole body, send BYTES, close\n"
                          "  --corrupt PATH          invert the second half of the body\n"
                          "  --delay PATH=MS         wait MS milliseconds before answering\n"
                          "  --chunked PATH          send the body with chunked transfer encoding\n"
                          "  --announce PATH=BYTES   claim BYTES in Content-Length, send the body, close\n"
                          "  --endless PATH          send the body chunked, repeated until the client leaves\n"
                          "  --drip PATH=PIECES:MS   send the body in PIECES pieces, MS milliseconds apart\n"
                          "  --header 'PATH=NAME: VALUE'  add a header (Set-Cookie, Cache-Control...)\n";

// port 0 asks for a free port; port_file empty means no file is written.
struct options {
    fs::path root;
    int port = 0;
    fs::path port_file;
    download_server::fault_rules faults;
};

// Reads the arguments strictly in pairs: every switch takes the next argument. Any name other than
// --root, --port and --port-file goes to fault_rules::add with its "--" removed. A repeated --root
// or --port keeps the last value, while fault switches add up.
bool parse(int argc, char** argv, options& parsed, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        // A bare word, or a switch with nothing after it, stops parsing; "--corrupt" therefore
        // still needs its PATH as the next argument.
        if (name.rfind("--", 0) != 0 || i + 1 >= argc) {
            error = "expected a switch with an argument at " + name;
            return false;
        }
        const std::string argument = argv[++i];
        if (name == "--root")
            parsed.root = argument;
        else if (name == "--port-file")
            parsed.port_file = argument;
        else if (name == "--port") {
            // Allowing at most five digits keeps stoi within int before the 65535 check; 0 passes
            // and later means any free port.
            const bool digits = !argument.empty() && argument.size() <= 5
                && argument.find_first_not_of("0123456789") == std::string::npos;
            if (!digits || std::stoi(argument) > 65535) {
                error = "--port wants a number up to 65535";
                return false;
            }
            parsed.port = std::stoi(argument);
        } else if (!parsed.faults.add(name.substr(2), argument, error))
            return false;
    }
    // Checked after the loop so --root may come anywhere; a missing --root leaves an empty path,
    // which fails here.
    if (!fs::is_directory(parsed.root)) {
        error = "--root must name a directory";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    serving::block_stop_signals();
    options parsed;
    std::string error;
    if (!parse(argc, argv, parsed, error)) {
        std::cerr << "velquin_download_server: " << error << "\n" << usage;
        // Exit status 2 marks a usage error, and 1 a failure at run time.
        return 2;
    }

    // The responder lambda holds a reference to faults, which is declared before the server and so
    // is destroyed after it.
    download_server::fault_responder faults(std::move(parsed.faults));
    download_server::tree_server server(parsed.root,
                                        [&faults](const httplib::Request& request, httplib::Response& response,
                                                  const std::function<download_server::tree_answer()>& answer) {
                                            faults.respond(request, response, answer);
                                        });
    // On failure tree_server::bind leaves the port non-positive, and the process exits before
    // anything is printed or written.
    if (!server.bind(parsed.port)) {
        std::cerr << "velquin_download_server: cannot listen on 127.0.0.1:" << parsed.port << "\n";
        return 1;
    }
    // Replaced whole, so a script that polls for the file never reads half a
    // number.
    if (!parsed.port_file.empty()
        && !tarn::write_all_atomic(parsed.port_file.string(), std::to_string(server.port()) + "\n")) {
        std::cerr << "velquin_download_server: cannot write " << parsed.port_file << "\n";
        return 1;
    }
    // std::endl flushes, so a parent reading the pipe gets the port as soon as the server can
    // accept connections.
    std::cout << server.port() << std::endl;

    // Blocks while requests are served; on a stop signal the callback wakes every pending delay
    // before serving ends.
    serving::serve_until_signal(server.http(), [&faults] { faults.end_delays(); });
    return 0;
}
