#pragma once
// IGetRequest: a typed JSON GET that a class gets just by declaring the interface.

#include <string>

#include "cloud/NetworkRequestSupport.h"
#include "engine/json/Json.h"
#include "engine/tasks/Task.h"

namespace UtilModule::Network {

class IGetRequest {
public:
    virtual ~IGetRequest() = default;

    // GET of the absolute address requestPath; the body parsed as JSON into a T (from_json). Fails with
    // HttpRequestException (address, network, time-out, status) or the JSON error (body not a T).
    template <typename T>
    engine::Task<T> Get(std::string requestPath);

protected:
    virtual double RequestTimeoutSeconds() const { return kRequestTimeoutSeconds; }
};

template <typename T>
engine::Task<T> IGetRequest::Get(std::string requestPath) {
    const double timeout =
        RequestTimeoutSeconds();  // read before the first wait: nothing of this is used after
    const std::string text = co_await detail::SendForTextAsync("GET", std::move(requestPath), {}, timeout);
    co_return engine::Json::parse(text).template get<T>();
}

}  // namespace UtilModule::Network
