/*
 * Builds the sign-in, database and storage clients from one config and transport, and keeps the
 * process-wide default pointer in an atomic.
 */
#include "sdk/cloud/client/CloudServices.h"

#include <atomic>

namespace sdk::cloud {

namespace {
std::atomic<CloudServices*> defaultServices{nullptr};
}

CloudServices::CloudServices(CloudConfig config, std::filesystem::path dataDir, CloudServicesOptions options)
    : config_(std::move(config)) {
    options.auth.transport = options.transport;
    // Built first because the other two borrow it; members are destroyed in reverse order, so it
    // also goes last.
    auth_ = std::make_unique<CloudAuth>(config_, std::move(dataDir), std::move(options.auth));
    database_ = std::make_unique<CloudDatabase>(config_, *auth_, options.transport);
    storage_ = std::make_unique<CloudStorage>(config_, *auth_, options.transport);
}

CloudServices::~CloudServices() {
    // A default that is going away must not be handed out any more.
    CloudServices* self = this;
    // Clears the slot if it still points here, leaving another registered default alone.
    defaultServices.compare_exchange_strong(self, nullptr);
}

CloudServices* CloudServices::Default() {
    return defaultServices.load();
}

void CloudServices::SetDefault(CloudServices* services) {
    defaultServices.store(services);
}

}  // namespace sdk::cloud
