#pragma once
// INetworkRequest: both typed JSON requests, GET and POST.

#include "cloud/IGetRequest.h"
#include "cloud/IPostRequest.h"

namespace UtilModule::Network {

class INetworkRequest : public IPostRequest, public IGetRequest {
protected:
    // One time-out for both requests (and one overrider for both interfaces).
    double RequestTimeoutSeconds() const override { return kRequestTimeoutSeconds; }
};

}  // namespace UtilModule::Network
