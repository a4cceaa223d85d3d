#pragma once
// WebRequest: a download a frame routine waits for, with progress and a result kind.
//
//   auto request = engine::WebRequest::Get(url);
//   co_await request->SendWebRequest();
//   if (request->result() != engine::WebRequest::Result::Success) { ... request->error() ... }
//
// Ownership: the caller owns the request (unique_ptr); destroying it aborts a transfer in flight, so a
// routine that ends releases its download. Thread safety: main thread only; progress is updated by the
// transport's worker and read here without locks.

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/routines/AsyncOperation.h"
#include "engine/web/HttpTransport.h"

namespace engine {

class WebRequest {
public:
    enum class Result { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

    static std::unique_ptr<WebRequest> Get(std::string url);
    virtual ~WebRequest();

    void SetRequestHeader(std::string name, std::string value);
    void SetTimeout(double seconds) { request_.timeoutSeconds = seconds; }  // whole request; 0 = none
    void SetTransport(HttpTransport* transport) { transport_ = transport; }

    // Starts the transfer; the operation completes on the main thread when it ends.
    AsyncOperationHandle SendWebRequest();
    void Abort();

    bool isDone() const { return result_ != Result::InProgress; }
    Result result() const { return result_; }
    long responseCode() const { return responseCode_; }
    float downloadProgress() const;
    std::uint64_t downloadedBytes() const;
    const std::string& error() const { return error_; }
    const std::string& text() const { return body_; }
    const std::string& data() const { return body_; }
    const std::string& url() const { return request_.url; }

    // Variants that decode the body (textures, bundles) report a failed decode here.
    void MarkDataProcessingError(std::string reason);

protected:
    explicit WebRequest(std::string url);

    // Variants that turn the body into an asset decode it here, on the main thread, once the download has
    // succeeded and before the operation completes. Returning false, or throwing, makes the result a data
    // processing error with `reason` (or the exception's message) as error().
    virtual bool Decode(const std::string& body, std::string& reason);

private:
    struct Shared {
        std::atomic<std::uint64_t> received{0};
        std::atomic<std::uint64_t> total{0};
        std::atomic<bool> abandoned{false};
    };

    void Finish(HttpResponse response);

    HttpRequest request_;
    HttpTransport* transport_ = nullptr;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::shared_ptr<WebRequest*> self_;  // reset on destruction so a late completion finds nobody
    AsyncOperationHandle operation_;
    HttpTransport::RequestId id_ = 0;
    bool sent_ = false;
    Result result_ = Result::InProgress;
    long responseCode_ = 0;
    std::string error_;
    std::string body_;
};

const char* ToString(WebRequest::Result result);

}  // namespace engine
