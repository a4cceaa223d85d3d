/*
 * Runs one HTTP download and turns its outcome into a result, an error text and a completed
 * operation. SendWebRequest hands a copy of the request to the transport; progress lands in a
 * shared block of atomics, while the response is posted to the main thread, where Finish
 * classifies it, runs the virtual Decode and completes the operation last. Headers and timeout
 * have to be set before sending, since later changes do not reach the copy.
 */
#include "engine/web/WebRequest.h"

#include <exception>

#include "engine/tasks/MainThread.h"
#include "engine/web/Url.h"

namespace engine {

const char* ToString(WebRequest::Result result) {
    switch (result) {
        case WebRequest::Result::Success:
            return "Success";
        case WebRequest::Result::ConnectionError:
            return "ConnectionError";
        case WebRequest::Result::ProtocolError:
            return "ProtocolError";
        case WebRequest::Result::DataProcessingError:
            return "DataProcessingError";
        default:
            return "InProgress";
    }
}

std::unique_ptr<WebRequest> WebRequest::Get(std::string url) {
    return std::unique_ptr<WebRequest>(new WebRequest(std::move(url)));
}

WebRequest::WebRequest(std::string url) : self_(std::make_shared<WebRequest*>(this)) {
    request_.url = std::move(url);
    request_.timeoutSeconds = 0;  // like the engine's default: no limit unless asked
}

WebRequest::~WebRequest() {
    *self_ = nullptr;
    Abort();
}

void WebRequest::SetRequestHeader(std::string name, std::string value) {
    request_.headers.emplace_back(std::move(name), std::move(value));
}

AsyncOperationHandle WebRequest::SendWebRequest() {
    // A second call returns the first operation instead of starting another transfer, so one
    // request serves one download.
    if (sent_) return operation_;
    sent_ = true;
    operation_ = std::make_shared<AsyncOperation>();
    HttpRequest request = request_;
    std::weak_ptr<Shared> shared = shared_;
    request.onProgress = [shared](std::uint64_t received, std::uint64_t total) {
        if (auto s = shared.lock()) {
            s->received = received;
            s->total = total;
        }
    };
    HttpTransport& transport = transport_ ? *transport_ : HttpTransport::Shared();
    // The callback captures the shared back pointer, not the request, so it stays valid after the
    // request is destroyed; the posted task then reads null and drops the response.
    id_ = transport.Send(std::move(request), [self = self_](HttpResponse response) {
        MainThread::Post([self, response = std::move(response)]() mutable {
            if (WebRequest* owner = *self) owner->Finish(std::move(response));
        });
    });
    return operation_;
}

void WebRequest::Abort() {
    // The exchange lets only the first call reach Cancel. Aborting sets no result itself: the
    // request stays InProgress unless a response still arrives in Finish.
    if (!sent_ || isDone() || shared_->abandoned.exchange(true)) return;
    (transport_ ? *transport_ : HttpTransport::Shared()).Cancel(id_);
}

float WebRequest::downloadProgress() const {
    if (result_ == Result::Success) return 1.0f;
    const std::uint64_t total = shared_->total;
    // Without a reported total the progress is 0, which also avoids dividing by zero; 512 of 2048
    // bytes gives 0.25.
    if (total == 0) return 0.0f;
    return static_cast<float>(static_cast<double>(shared_->received) / static_cast<double>(total));
}

std::uint64_t WebRequest::downloadedBytes() const {
    return isDone() ? body_.size() : shared_->received.load();
}

void WebRequest::Finish(HttpResponse response) {
    responseCode_ = response.status;
    body_ = std::move(response.body);
    // A transport error outranks the status. Otherwise 404 becomes a protocol error reading
    // "HTTP/1.1 404", while 304 counts as a success and goes on to Decode.
    if (response.error != HttpErrorKind::None) {
        result_ = Result::ConnectionError;
        error_ = response.errorMessage.empty() ? ToString(response.error) : response.errorMessage;
    } else if (response.status >= 400) {
        result_ = Result::ProtocolError;
        error_ = "HTTP/1.1 " + std::to_string(response.status);
    } else {
        // Set before decoding, so isDone() is already true inside Decode; a false return or a
        // standard exception then overturns it.
        result_ = Result::Success;
        std::string reason;
        bool decoded = false;
        try {
            decoded = Decode(body_, reason);
        } catch (const std::exception& e) {
            reason = e.what();
        }
        if (!decoded) MarkDataProcessingError(reason.empty() ? "the download could not be decoded" : reason);
    }
    if (operation_) operation_->Complete();
}

bool WebRequest::Decode(const std::string&, std::string&) {
    return true;
}

void WebRequest::MarkDataProcessingError(std::string reason) {
    result_ = Result::DataProcessingError;
    error_ = std::move(reason);
}

}  // namespace engine
