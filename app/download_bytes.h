#pragma once
// Downloads from the download server for a worker thread. Bodies are bounded
// while they arrive (a longer one is refused, not held), and a package is
// checked against what its catalogue entry or engine information publishes
// before anyone may unpack it.
//
// Threads: block on the network; call them on a worker. The progress
// callback runs on the client's network thread.

#include "tarn/download_check.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

namespace tarn {
class http_client;
}

// The body when a complete answer with status 200 and from `min_bytes` to
// `max_bytes` bytes arrived, empty bytes otherwise.
QByteArray download_bytes(tarn::http_client& client, const std::string& url, std::uint64_t min_bytes,
                          std::uint64_t max_bytes);
// The same with a client of its own, gone when this returns.
QByteArray download_bytes(const std::string& url, std::uint64_t min_bytes, std::uint64_t max_bytes);

// An engine package or a module archive: its bytes, or empty bytes with,
// when the package was refused rather than not fetched, the user's
// description of why (the source needs a digest, or the published size or
// digest does not match).
struct package_download {
    QByteArray bytes;
    QString refusal;
};
// (bytes received, announced length or 0)
using download_progress = std::function<void(std::uint64_t, std::uint64_t)>;
package_download download_package(tarn::http_client& client, const std::string& url,
                                  const tarn::download_expectation& expected, const download_progress& progress);
