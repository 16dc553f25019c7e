#include "app/download_bytes.h"

#include "tarn/http_client.h"

#include <limits>

QByteArray download_bytes(tarn::http_client& client, const std::string& url, std::uint64_t min_bytes)
{
    // Bodies over 1 GiB are refused: a QByteArray holds less than 2 GiB,
    // and the body and its copy are in memory at once.
    const std::uint64_t max_bytes = std::numeric_limits<int>::max() / 2;
    if (!client.get(url) || client.status() != 200 || client.body().length() < min_bytes
        || client.body().length() > max_bytes)
        return QByteArray();
    return QByteArray(client.body().data(), static_cast<int>(client.body().length()));
}

QByteArray download_bytes(const std::string& url, std::uint64_t min_bytes)
{
    tarn::http_client client;
    return download_bytes(client, url, min_bytes);
}
