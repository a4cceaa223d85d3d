#pragma once
// IConnectionWatch: how the start-up scene polls connectivity through the cloud data reader, which
// implements it. Declared beside its user in core/, like ILocalizationLink, so that core does not reach
// into cloud/.

#include <functional>

namespace UtilModule::Network {

class IConnectionWatch {
public:
    virtual ~IConnectionWatch() = default;

    // Re-checks connectivity now; false when the device is offline (the reader shows its notice).
    virtual bool CheckConnectionStatus() = 0;
    // Called each time a check finds the network reachable; replaces the previous one.
    virtual void SetConnectCallback(std::function<void()> callback) = 0;
};

}  // namespace UtilModule::Network
