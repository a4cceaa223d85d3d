#pragma once
// NetworkController: the abstract base of the app's own network classes; it offers Get<T> and Post<T>
// through networkRequest, which is the object itself. Meant for the app's code only.
// Ownership: whoever derives and creates one. Thread safety: start requests on the main thread.

#include "cloud/INetworkRequest.h"

namespace UtilModule::Network {

class NetworkController : public INetworkRequest {
public:
    ~NetworkController() override = 0;

protected:
    NetworkController() : networkRequest(this) {}
    NetworkController(const NetworkController&) : INetworkRequest(), networkRequest(this) {}
    NetworkController& operator=(const NetworkController&) { return *this; }  // networkRequest stays this

    INetworkRequest* networkRequest;
};

}  // namespace UtilModule::Network
