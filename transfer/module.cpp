// The transfer module's entry (tarn/transfer_module.h): the Asio transport,
// the libzip unpacker, the download tree server and the certificate maker
// behind one table.

#include "tarn/http_transport.h"
#include "tarn/transfer_backends.h"
#include "tarn/transfer_module.h"
#include "tools/download_server/tree_server.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class served_tree final : public tarn::tree_service {
public:
    explicit served_tree(std::unique_ptr<download_server::tree_server> server) : server_(std::move(server))
    {
        // listened_ is set whenever listening returns, so the constructor's wait also ends when
        // listening fails or finishes early.
        listener_ = std::thread([this] {
            server_->http().listen_after_bind();
            listened_ = true;
        });
        // The library ignores a stop that comes before it runs.
        while (!server_->http().is_running() && !listened_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~served_tree() override
    {
        // Stopped before the join: joining first would block for as long as the server listens.
        server_->http().stop();
        listener_.join();
    }

    served_tree(const served_tree&) = delete;
    served_tree& operator=(const served_tree&) = delete;

    int port() const override { return server_->port(); }

private:
    std::unique_ptr<download_server::tree_server> server_;
    std::thread listener_;
    std::atomic<bool> listened_{false};
};

std::unique_ptr<tarn::tree_service> serve_tree(const std::string& root)
{
    auto server = std::make_unique<download_server::tree_server>(root);
    // Port 0 lets the system pick a free port, which port() later reports. A failed bind yields
    // null.
    if (!server->bind(0))
        return nullptr;
    return std::make_unique<served_tree>(std::move(server));
}

// Static table whose entries follow transfer_api's field order, starting with the version
// constant.
const tarn::transfer_api api{tarn::transfer_api_version, &tarn::make_asio_transport,
                             &tarn::zip_extract_libzip,  &serve_tree,
                             &tarn::make_authority,      &tarn::issue_certificate};

} // namespace

// C linkage and default visibility keep the symbol's name plain and exported, so it can be looked
// up by name; the table lives as long as the module.
extern "C" __attribute__((visibility("default"))) const tarn::transfer_api* velquin_transfer_api()
{
    return &api;
}
