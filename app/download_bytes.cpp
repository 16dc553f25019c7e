/*
 * Downloads a body into a QByteArray under a size cap. download_package adds a source check before
 * the download and a checksum or size check after it. The client's progress callback is set only
 * for the package download and cleared afterwards.
 */
#include "app/download_bytes.h"

#include "app/download_server.h"
#include "tarn/http_client.h"

#include <new>

QByteArray download_bytes(tarn::http_client& client, const std::string& url, std::uint64_t min_bytes,
                          std::uint64_t max_bytes)
{
    client.set_body_limit(max_bytes);
    // A failed get, any status but 200, or a body shorter than min_bytes all give empty bytes,
    // which callers read as failure.
    if (!client.get(url) || client.status() != 200 || client.body().length() < min_bytes)
        return QByteArray();
    try {
        return QByteArray(client.body().data(), static_cast<int>(client.body().length()));
    } catch (const std::bad_alloc&) {
        return QByteArray();
    }
}

QByteArray download_bytes(const std::string& url, std::uint64_t min_bytes, std::uint64_t max_bytes)
{
    tarn::http_client client;
    return download_bytes(client, url, min_bytes, max_bytes);
}

package_download download_package(tarn::http_client& client, const std::string& url,
                                  const tarn::download_expectation& expected, const download_progress& progress)
{
    package_download result;
    switch (tarn::judge_download_source(url, expected)) {
    case tarn::download_source::allowed:
        break;
    case tarn::download_source::not_secure:
        result.refusal = QStringLiteral("下载地址不是 https，且未提供校验和，已拒绝下载。");
        return result;
    case tarn::download_source::no_address:
        // Without a reason of its own the failure is told as a network one.
        return result;
    }
    client.set_progress_callback(progress);
    // A QByteArray holds less than 2 GiB, and the body and its copy are in
    // memory at once: no package is taken over 1 GiB.
    result.bytes = download_bytes(client, url, download_server::min_archive_bytes, download_server::max_archive_bytes);
    client.set_progress_callback(nullptr);
    if (result.bytes.isEmpty())
        return result;
    // An empty mismatch means the bytes meet the expectation; any text becomes the refusal and the
    // bytes are dropped.
    const std::string mismatch =
        tarn::download_mismatch(result.bytes.constData(), static_cast<std::uint64_t>(result.bytes.size()), expected);
    if (!mismatch.empty()) {
        result.bytes.clear();
        result.refusal = QString::fromStdString(mismatch);
    }
    return result;
}
