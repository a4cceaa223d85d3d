#pragma once
// CloudServices: the "default app" of the cloud: one config and its sign-in, database and storage
// clients, sharing one transport.
//
// Ownership: whoever makes one owns it; the app makes one at start and registers it with SetDefault,
// tests make their own. The default is a borrowed pointer; services that are destroyed while they are the
// default unregister themselves. Thread safety: Default/SetDefault are thread-safe; the clients state their
// own rules.

#include <filesystem>
#include <memory>

#include "sdk/cloud/client/CloudAuth.h"
#include "sdk/cloud/client/CloudConfig.h"
#include "sdk/cloud/client/CloudDatabase.h"
#include "sdk/cloud/client/CloudStorage.h"

namespace engine {
class HttpTransport;
}

namespace sdk::cloud {

struct CloudServicesOptions {
    engine::HttpTransport* transport = nullptr;  // null: HttpTransport::Shared(); must outlive the services
    CloudAuthOptions auth;                       // its transport is replaced by the one above
};

class CloudServices {
public:
    // Reads the remembered user from dataDir; sends nothing.
    CloudServices(CloudConfig config, std::filesystem::path dataDir, CloudServicesOptions options = {});
    ~CloudServices();
    CloudServices(const CloudServices&) = delete;
    CloudServices& operator=(const CloudServices&) = delete;

    const CloudConfig& config() const { return config_; }
    CloudAuth& auth() { return *auth_; }
    CloudDatabase& database() { return *database_; }
    CloudStorage& storage() { return *storage_; }

    // The process's default services; null until the app (or a test) sets them.
    static CloudServices* Default();
    static void SetDefault(CloudServices* services);

private:
    CloudConfig config_;
    std::unique_ptr<CloudAuth> auth_;
    std::unique_ptr<CloudDatabase> database_;
    std::unique_ptr<CloudStorage> storage_;
};

}  // namespace sdk::cloud
