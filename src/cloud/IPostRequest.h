#pragma once
// IPostRequest: a typed JSON POST of a text body that a class gets just by declaring the interface.

#include <string>

#include "cloud/NetworkRequestSupport.h"
#include "engine/json/Json.h"
#include "engine/tasks/Task.h"

namespace UtilModule::Network {

class IPostRequest {
public:
    virtual ~IPostRequest() = default;

    // POST of postContent as plain UTF-8 text (no JSON content type) to the absolute address
    // requestPath; the answer parsed as JSON into a T. Fails as IGetRequest::Get does.
    template <typename T>
    engine::Task<T> Post(std::string requestPath, std::string postContent);

protected:
    virtual double RequestTimeoutSeconds() const { return kRequestTimeoutSeconds; }
};

template <typename T>
engine::Task<T> IPostRequest::Post(std::string requestPath, std::string postContent) {
    const double timeout =
        RequestTimeoutSeconds();  // read before the first wait: nothing of this is used after
    const std::string text =
        co_await detail::SendForTextAsync("POST", std::move(requestPath), std::move(postContent), timeout);
    co_return engine::Json::parse(text).template get<T>();
}

}  // namespace UtilModule::Network
