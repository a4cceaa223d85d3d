#pragma once
// HTTP/1.x requests for the emulator's server, read by Boost.Beast's parser with our policy on top. Fed the
// connection's whole unconsumed buffer each time more bytes arrive; resumes where it stopped.
//
// Beast reads the grammar (tokens, field values, line ends, Content-Length, chunked coding). Our rules on
// top: lines over the line cap (414 for the request line, 400 for others), heads over the total cap (431),
// bodies over the payload cap (413, chunked ones counted as decoded), any Content-Encoding but identity
// (415, so nothing is ever inflated), transfer codings other than chunked (501), a missing or doubled Host
// (400), framing fields in trailers (400), folded lines and a blank line first (400).
//
// Ownership: plain value, one per connection. Thread safety: none; one thread at a time.

#include <boost/system/error_code.hpp>

#include <cstddef>
#include <memory>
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

    explicit HttpRequestParser(HttpParseLimits limits = {});
    ~HttpRequestParser();
    HttpRequestParser(const HttpRequestParser&) = delete;
    HttpRequestParser& operator=(const HttpRequestParser&) = delete;

    Status Parse(std::string_view buffer);
    void Reset();  // for the next request on the connection, after consumed() bytes are dropped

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
    struct Beast;
    friend struct Beast;

    Status Fail(int status, std::string text);
    Status ScanHead(std::string_view buffer);
    Status FailOn(const boost::system::error_code& ec, std::string_view buffer);

    HttpParseLimits limits_;
    std::unique_ptr<Beast> beast_;
    size_t fed_ = 0;        // bytes of the buffer Beast has taken
    size_t scanned_ = 0;    // bytes of the head already scanned for line ends
    size_t lineStart_ = 0;  // where the line being scanned began
    bool headDone_ = false;
    size_t headBytes_ = 0;
    std::string method_, target_;
    std::vector<std::pair<std::string, std::string>> headers_;
    size_t hosts_ = 0;
    bool sawLength_ = false;
    bool keepAlive_ = true;
    bool expectContinue_ = false;
    bool chunked_ = false;
    size_t contentLength_ = 0;
    size_t trailerBytes_ = 0;
    std::string decoded_;
    size_t consumed_ = 0;
    int errorStatus_ = 0;
    std::string errorText_;
};

}  // namespace sdk::cloud::emulator_detail
