#include "engine/web/HttpClient.h"

namespace engine {

Task<HttpResponse> HttpClient::SendAsync(HttpRequest request) const {
    TaskCompletionSource<HttpResponse> completion;
    // The worker completes the source; the awaiter is posted back to the main thread.
    HttpTransport& sender = transport();
    const HttpTransport::RequestId id = sender.Send(
        std::move(request),
        [completion](HttpResponse response) mutable { completion.TrySetResult(std::move(response)); });
    // Whoever awaited it was ended (its owner died, the player shut down): the request is aborted.
    completion.SetAbandonHandler([&sender, id] { sender.Cancel(id); });
    return completion.task();
}

Task<HttpResponse> HttpClient::GetAsync(std::string url, double timeoutSeconds) const {
    HttpRequest request;
    request.url = std::move(url);
    request.timeoutSeconds = timeoutSeconds;
    return SendAsync(std::move(request));
}

Task<HttpResponse> HttpClient::PostAsync(std::string url, std::string body, std::string contentType,
                                         double timeoutSeconds) const {
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.body = std::move(body);
    request.headers.emplace_back("Content-Type", std::move(contentType));
    request.timeoutSeconds = timeoutSeconds;
    return SendAsync(std::move(request));
}

}  // namespace engine
