#pragma once
// HttpClient: HTTP requests as tasks that resume on the main thread.
//
// Ownership: stateless; requests go through a transport (HttpTransport::Shared() unless one is given,
// which must outlive the request). Thread safety: start and await on the main thread.

#include <string>
#include <utility>
#include <vector>

#include "engine/tasks/Task.h"
#include "engine/web/HttpTransport.h"

namespace engine {

class HttpClient {
public:
    explicit HttpClient(HttpTransport* transport = nullptr) : transport_(transport) {}

    // Never throws for network trouble: the response carries the status or the error kind.
    Task<HttpResponse> SendAsync(HttpRequest request) const;
    Task<HttpResponse> GetAsync(std::string url, double timeoutSeconds = 30.0) const;
    Task<HttpResponse> PostAsync(std::string url, std::string body, std::string contentType,
                                 double timeoutSeconds = 30.0) const;

private:
    HttpTransport& transport() const { return transport_ ? *transport_ : HttpTransport::Shared(); }
    HttpTransport* transport_;
};

}  // namespace engine
