#pragma once
// Incremental HTTP/1.x request parsing for the emulator's server: the request line and headers with
// per-line and total size caps, then a body by Content-Length or chunked transfer coding. Fed the
// connection's whole unconsumed buffer each time more bytes arrive; resumes where it stopped.
//
// Refused: header lines over the line cap (400; 414 for the request line), heads over the total cap (431),
// bodies over the payload cap (413), any Content-Encoding but identity (415, so nothing is ever inflated),
// transfer codings other than chunked (501), Content-Length beside chunked or two that differ (400).
//
// Ownership: plain value, one per connection. Thread safety: none; one thread at a time.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sdk::cloud::emulator_detail {

struct HttpParseLimits {
    size_t maxLineBytes = size_t(8) << 10;
    size_t maxHeaderBytes = size_t(64) << 10;
    size_t maxBodyBytes = size_t(256) << 20;
};

class HttpRequestParser {
public:
    enum class Status { NeedMore, Complete, Error };

    explicit HttpRequestParser(HttpParseLimits limits = {}) : limits_(limits) {}

    Status Parse(std::string_view buffer);
    void Reset();  // for the next request on the connection, after Consumed() bytes are dropped

    bool headComplete() const { return headDone_; }
    int errorStatus() const { return errorStatus_; }
    const std::string& errorText() const { return errorText_; }

    // Valid once the head is complete.
    const std::string& method() const { return method_; }
    const std::string& target() const { return target_; }
    const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }
    std::string Header(std::string_view name) const;  // first of that name, case-insensitive; "" if none
    bool keepAlive() const { return keepAlive_; }
    bool expectsContinue() const { return expectContinue_; }
    size_t contentLength() const { return contentLength_; }  // 0 for chunked bodies
    size_t decodedBytes() const { return decoded_.size(); }  // of a chunked body, decoded so far

    // Valid once complete: the body (a view into the buffer given, or the decoded chunks) and how many
    // bytes of the buffer the request took.
    std::string_view Body(std::string_view buffer) const;
    size_t consumed() const { return consumed_; }

private:
    Status Fail(int status, std::string text);
    Status ParseHead(std::string_view head);
    Status ParseChunked(std::string_view buffer);

    HttpParseLimits limits_;
    size_t scanned_ = 0;    // bytes of the head already scanned for line ends
    size_t lineStart_ = 0;  // where the line being scanned began
    bool headDone_ = false;
    size_t headBytes_ = 0;
    std::string method_, target_;
    std::vector<std::pair<std::string, std::string>> headers_;
    bool keepAlive_ = true;
    bool expectContinue_ = false;
    bool chunked_ = false;
    size_t contentLength_ = 0;
    // Chunked decoding: where in the buffer decoding resumes, and what is decoded so far.
    enum class ChunkState { Size, Data, DataEnd, Trailer } chunkState_ = ChunkState::Size;
    size_t chunkCursor_ = 0;
    size_t chunkLeft_ = 0;
    size_t trailerStart_ = 0;
    std::string decoded_;
    size_t consumed_ = 0;
    int errorStatus_ = 0;
    std::string errorText_;
};

}  // namespace sdk::cloud::emulator_detail
