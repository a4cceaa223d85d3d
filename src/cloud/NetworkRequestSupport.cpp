/*
 * Runs one HTTP exchange as a coroutine and turns its outcome into body text or an exception. The
 * address is checked before anything is sent; after the answer, transport errors are tested before
 * the status, so a caller can tell the two apart by the exception's kind.
 */
#include "cloud/NetworkRequestSupport.h"

#include "engine/web/HttpClient.h"
#include "engine/web/Url.h"

namespace UtilModule::Network::detail {

namespace {

bool IsAbsoluteHttpAddress(const std::string& address) {
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (address.starts_with(scheme) && address.size() > scheme.size() && address[scheme.size()] != '/')
            return true;
    }
    return false;
}

}  // namespace

engine::Task<std::string> SendForTextAsync(std::string method, std::string requestPath, std::string body,
                                           double timeoutSeconds) {
    // Built before method and requestPath are moved into the request, because the status error
    // still needs it.
    const std::string shown = method + " " + engine::RedactUrl(requestPath);
    if (!IsAbsoluteHttpAddress(requestPath)) {
        throw HttpRequestException(shown + ": not an absolute http(s) address", 0,
                                   engine::HttpErrorKind::Other);
    }
    engine::HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(requestPath);
    request.timeoutSeconds = timeoutSeconds;
    request.connectTimeoutSeconds = std::min(timeoutSeconds, request.connectTimeoutSeconds);
    // Reads request.method since method has been moved from; body is dropped for other methods.
    if (request.method == "POST") {
        request.body = std::move(body);
        request.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    }
    // The client lives for this exchange only.
    const engine::HttpResponse response = co_await engine::HttpClient().SendAsync(std::move(request));
    if (response.error != engine::HttpErrorKind::None) {
        throw HttpRequestException(response.errorMessage, response.status, response.error);
    }
    if (response.status < 200 || response.status > 299) {
        throw HttpRequestException(
            shown + ": response status code does not indicate success: " + std::to_string(response.status),
            response.status, engine::HttpErrorKind::None);
    }
    co_return response.body;
}

}  // namespace UtilModule::Network::detail
