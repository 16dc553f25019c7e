#pragma once
// One download from the download server for a worker thread: the body when
// a complete answer with status 200 and at least `min_bytes` bytes arrived,
// empty bytes otherwise.

#include <QByteArray>

#include <cstdint>
#include <string>

namespace tarn {
class http_client;
}

QByteArray download_bytes(tarn::http_client& client, const std::string& url, std::uint64_t min_bytes);
// The same with a client of its own, gone when this returns.
QByteArray download_bytes(const std::string& url, std::uint64_t min_bytes);
