/*
 * Turns the bytes of one HTTP/1.x request into method, target, headers and body, or into one error
 * status with its text. Parse takes the caller's whole buffer on each call: ScanHead first finds
 * the end of the head and applies the size caps, then Beast gets exactly those bytes, then the
 * body in bounded pieces. Beast's callbacks write straight into the owning parser's fields, and a
 * refusal there or in the scan goes through Fail, where the first one sticks. All offsets count
 * from the start of the buffer, so bytes already passed in must stay in place until the request is
 * complete; the caller then drops consumed() bytes and calls Reset.
 */
#include "sdk/cloud/emulator/detail/HttpRequestParser.h"

#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/error.hpp>

#include <algorithm>
#include <cstring>

namespace sdk::cloud::emulator_detail {
namespace {

namespace http = boost::beast::http;
using boost::beast::error_code;

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Sizes are compared first, which also keeps the three-iterator std::equal from reading past the
// end of b.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Comma-separated tokens of a header value, lower-cased.
std::vector<std::string> Tokens(std::string_view value) {
    std::vector<std::string> out;
    while (!value.empty()) {
        // Without a comma, substr(0, npos) takes the rest as the last token. Empty elements are
        // dropped: "gzip, Chunked" gives {"gzip", "chunked"}, while ", ," gives an empty list.
        const size_t comma = value.find(',');
        std::string token(Trim(value.substr(0, comma)));
        std::transform(token.begin(), token.end(), token.begin(), Lower);
        if (!token.empty()) out.push_back(std::move(token));
        value = comma == std::string_view::npos ? std::string_view{} : value.substr(comma + 1);
    }
    return out;
}

std::string_view View(boost::beast::string_view text) {
    return {text.data(), text.size()};
}

// Beast refuses a Content-Length it cannot read; one of digits only was too large for 64 bits.
bool LengthOverflows(std::string_view head) {
    while (!head.empty()) {
        const size_t newline = head.find('\n');
        std::string_view line = head.substr(0, newline);
        head = newline == std::string_view::npos ? std::string_view{} : head.substr(newline + 1);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || !EqualsIgnoreCase(line.substr(0, colon), "Content-Length"))
            continue;
        // Two less than the size cuts both the colon and the CR that ends the line:
        // "Content-Length: 5\r" has 18 bytes with the colon at 14, so 2 bytes, " 5", are left to
        // trim.
        const std::string_view value = Trim(line.substr(colon + 1, line.size() - colon - 2));
        // Any number of 19 digits fits in 64 bits (the maximum has 20), so a shorter run of digits
        // cannot have been refused for its size.
        if (value.size() > 19 &&
            std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return true;
        }
    }
    return false;
}

// "GET /path HTTP/2.0": a well-formed request line in a version we do not speak.
bool NamesAnotherVersion(std::string_view head) {
    const std::string_view line = head.substr(0, head.find("\r\n"));
    const size_t first = line.find(' ');
    const size_t last = line.rfind(' ');
    // Needs two separate spaces and a target that starts with a slash. In "GET /a HTTP/2.0" the
    // spaces are at 3 and 6, and what follows the last one begins with "HTTP/".
    if (first == std::string_view::npos || first == last || first + 1 >= line.size() ||
        line[first + 1] != '/')
        return false;
    return line.substr(last + 1).starts_with("HTTP/");
}

}  // namespace

// Beast's callbacks, with our rules applied as each piece is read.
struct HttpRequestParser::Beast final : http::basic_parser<true> {
    explicit Beast(HttpRequestParser& owner) : owner_(owner) {
        // Eager parsing lets one put() go on through the body instead of stopping after each part.
        eager(true);
        // One byte above our own cap, so a head that ScanHead has let through at exactly the cap
        // is not refused by Beast.
        header_limit(std::uint32_t(std::min<size_t>(owner.limits_.maxHeaderBytes + 1, UINT32_MAX)));
        body_limit(std::uint64_t(owner.limits_.maxBodyBytes));
    }

    // Our refusal: the parse stops with an error Beast passes back, the status already set.
    void Refuse(error_code& ec, int status, std::string text) {
        // The status must be recorded here, since the error code below only stops Beast: Parse
        // looks at errorStatus_ before ec, so bad_field never reaches FailOn.
        owner_.Fail(status, std::move(text));
        ec = http::error::bad_field;
    }

    void on_request_impl(http::verb, boost::beast::string_view method, boost::beast::string_view target,
                         int version, error_code& ec) override {
        owner_.method_ = std::string(View(method));
        owner_.target_ = std::string(View(target));
        if (owner_.target_.front() != '/') return Refuse(ec, 400, "the request target is not a path");
        if (version != 10 && version != 11) return Refuse(ec, 505, "HTTP version not supported");
        version_ = version;
    }

    void on_response_impl(int, boost::beast::string_view, int, error_code&) override {}

    void on_field_impl(http::field, boost::beast::string_view nameText, boost::beast::string_view valueText,
                       error_code& ec) override {
        const std::string_view name = View(nameText), value = View(valueText);
        if (owner_.headDone_) {
            // Trailers are dropped, but not read past: framing fields there would be another parser's.
            owner_.trailerBytes_ += name.size() + value.size() + 4;
            // The 2 stands for ": " and the 4 above adds the CRLF, so "X-A: 1" counts 6 towards
            // the line cap and 8 towards the trailer total.
            if (name.size() + value.size() + 2 > owner_.limits_.maxLineBytes)
                return Refuse(ec, 400, "a trailer line is too long");
            if (owner_.trailerBytes_ > owner_.limits_.maxHeaderBytes)
                return Refuse(ec, 431, "the trailers are too large");
            if (EqualsIgnoreCase(name, "Host") || EqualsIgnoreCase(name, "Content-Encoding") ||
                EqualsIgnoreCase(name, "Content-Length") || EqualsIgnoreCase(name, "Transfer-Encoding")) {
                return Refuse(ec, 400, "a framing field in the trailers");
            }
            return;
        }
        owner_.headers_.emplace_back(std::string(name), std::string(value));
        if (EqualsIgnoreCase(name, "Host")) {
            ++owner_.hosts_;
        } else if (EqualsIgnoreCase(name, "Content-Length")) {
            // Kept for FailOn, which needs it to tell a transfer coding beside a length (400) from
            // an unknown coding (501).
            owner_.sawLength_ = true;
        } else if (EqualsIgnoreCase(name, "Transfer-Encoding")) {
            const auto codings = Tokens(value);
            // The empty test must come first, as back() and end() - 1 need an element. "chunked"
            // and "identity, chunked" pass; "gzip, chunked" and "chunked, identity" get 501.
            if (codings.empty() || codings.back() != "chunked" ||
                std::any_of(codings.begin(), codings.end() - 1,
                            [](const std::string& c) { return c != "identity"; })) {
                return Refuse(ec, 501, "only the chunked transfer coding is accepted");
            }
        } else if (EqualsIgnoreCase(name, "Content-Encoding")) {
            for (const std::string& coding : Tokens(value)) {
                if (coding != "identity")
                    return Refuse(ec, 415, "compressed request bodies are not accepted");
            }
        } else if (EqualsIgnoreCase(name, "Expect")) {
            if (!EqualsIgnoreCase(value, "100-continue")) return Refuse(ec, 417, "unknown expectation");
            owner_.expectContinue_ = true;
        }
    }

    void on_header_impl(error_code& ec) override {
        // HTTP/1.1 names its host exactly once.
        if (owner_.hosts_ > 1 || (owner_.hosts_ == 0 && version_ == 11))
            return Refuse(ec, 400, "no single Host header");
        // From here on a field is a trailer, and later Parse calls skip the head scan. A refused
        // Host leaves it false.
        owner_.headDone_ = true;
        owner_.keepAlive_ = keep_alive();
        owner_.chunked_ = chunked();
        // A chunked body has no length, so contentLength_ stays 0 and Body() goes by chunked_
        // instead.
        if (const auto length = content_length()) owner_.contentLength_ = size_t(*length);
    }

    void on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) override {}

    // A Content-Length body stays where it arrived, in the caller's buffer.
    size_t on_body_impl(boost::beast::string_view body, error_code&) override { return body.size(); }

    void on_chunk_header_impl(std::uint64_t, boost::beast::string_view extensions, error_code& ec) override {
        if (extensions.size() > owner_.limits_.maxLineBytes)
            return Refuse(ec, 400, "a chunk line is too long");
    }

    size_t on_chunk_body_impl(std::uint64_t, boost::beast::string_view body, error_code&) override {
        // Copied because chunk lines lie between the pieces in the buffer:
        // "4\r\nWiki\r\n5\r\npedia\r\n" has to become "Wikipedia".
        owner_.decoded_.append(body.data(), body.size());
        return body.size();
    }

    void on_finish_impl(error_code&) override {}

private:
    // Points back at the parser that owns this object; that parser cannot be copied, so the
    // reference stays valid.
    HttpRequestParser& owner_;
    int version_ = 11;
};

// Beast's constructor reads limits_ through the reference, so limits_ must stay declared before
// beast_. The fields declared after beast_ are not yet initialized at that point and must not be
// touched there.
HttpRequestParser::HttpRequestParser(HttpParseLimits limits)
    : limits_(limits), beast_(std::make_unique<Beast>(*this)) {}

// Defined here because the unique_ptr needs the complete Beast type to delete it.
HttpRequestParser::~HttpRequestParser() = default;

// Zeroes consumed_ too, so the caller has to read consumed() and cut its buffer before this call.
// Views from Body() into decoded_ end here as well.
void HttpRequestParser::Reset() {
    const HttpParseLimits limits = limits_;
    beast_.reset();
    fed_ = scanned_ = lineStart_ = headBytes_ = hosts_ = contentLength_ = trailerBytes_ = consumed_ = 0;
    headDone_ = sawLength_ = expectContinue_ = chunked_ = false;
    keepAlive_ = true;
    method_.clear();
    target_.clear();
    headers_.clear();
    decoded_ = std::string();  // a large chunked body's buffer is not kept for the next request
    errorStatus_ = 0;
    errorText_.clear();
    limits_ = limits;
    // A Beast parser reads one message only, hence a new one, built once limits_ is in place.
    beast_ = std::make_unique<Beast>(*this);
}

HttpRequestParser::Status HttpRequestParser::Fail(int status, std::string text) {
    // The first failure wins, so a later and vaguer one cannot replace the status already chosen.
    if (errorStatus_ == 0) {
        errorStatus_ = status;
        errorText_ = std::move(text);
    }
    return Status::Error;
}

std::string HttpRequestParser::Header(std::string_view name) const {
    for (const auto& [key, value] : headers_) {
        if (EqualsIgnoreCase(key, name)) return value;
    }
    return {};
}

std::string_view HttpRequestParser::Body(std::string_view buffer) const {
    if (chunked_) return decoded_;
    // Needs the same buffer Parse completed on, before its consumed bytes are erased.
    return buffer.substr(headBytes_, contentLength_);
}

// The caps Beast does not know: each line of the head, the head as a whole, line ends and folding.
HttpRequestParser::Status HttpRequestParser::ScanHead(std::string_view buffer) {
    for (;;) {
        // Resumes at scanned_, so no byte is searched twice even when a head arrives one byte at a
        // time.
        const void* found = scanned_ < buffer.size()
                                ? std::memchr(buffer.data() + scanned_, '\n', buffer.size() - scanned_)
                                : nullptr;
        if (found == nullptr) {
            scanned_ = buffer.size();
            // A trailing CR may be this line's own: it does not count, as it does not once the LF is here.
            size_t pending = scanned_ - lineStart_;
            if (pending > 0 && buffer[scanned_ - 1] == '\r') --pending;
            // An unfinished line is judged too, or a client that never sends LF could grow the
            // buffer without end. With a cap of 8192, 8192 bytes plus a CR still wait; 8193 other
            // bytes fail. lineStart_ is 0 only for the request line.
            if (pending > limits_.maxLineBytes) {
                return lineStart_ == 0 ? Fail(414, "the request line is too long")
                                       : Fail(400, "a header line is too long");
            }
            if (scanned_ > limits_.maxHeaderBytes) return Fail(431, "the request headers are too large");
            return Status::NeedMore;
        }
        const size_t end = size_t(static_cast<const char*>(found) - buffer.data());
        scanned_ = end + 1;
        size_t length = end - lineStart_;
        // Lines end in CRLF: a bare LF is read differently by different parsers (smuggling).
        if (length == 0 || buffer[end - 1] != '\r') return Fail(400, "a line ends in a bare LF");
        --length;
        if (length > limits_.maxLineBytes) {
            return lineStart_ == 0 ? Fail(414, "the request line is too long")
                                   : Fail(400, "a header line is too long");
        }
        if (scanned_ > limits_.maxHeaderBytes) return Fail(431, "the request headers are too large");
        if (length == 0) {
            if (lineStart_ == 0) return Fail(400, "no request line");
            // Includes the blank line, so it is also where the body starts: "GET /
            // HTTP/1.1\r\nHost: a\r\n\r\n" gives 16 + 9 + 2 = 27.
            headBytes_ = scanned_;
            return Status::Complete;
        }
        // A folded line joins its predecessor in one parser and starts a field in another.
        if (lineStart_ > 0 && (buffer[lineStart_] == ' ' || buffer[lineStart_] == '\t'))
            return Fail(400, "a folded header line");
        lineStart_ = scanned_;
    }
}

HttpRequestParser::Status HttpRequestParser::Parse(std::string_view buffer) {
    if (errorStatus_ != 0) return Status::Error;
    // A finished request always took at least its head, so a nonzero consumed_ doubles as the done
    // flag. Bytes behind it belong to the next request and are left alone.
    if (consumed_ != 0) return Status::Complete;
    if (!headDone_) {
        const Status head = ScanHead(buffer);
        if (head != Status::Complete) return head;
        // Beast reads the head alone, so what follows it can never change how the head reads (it looks
        // ahead for a version, and would wait for bytes that belong to the body).
        error_code ec;
        fed_ = beast_->put(boost::asio::const_buffer(buffer.data(), headBytes_), ec);
        if (errorStatus_ != 0) return Status::Error;
        // need_more is normal here: the head was read and a body is still owed.
        if (ec && ec != http::error::need_more) return FailOn(ec, buffer);
        if (!headDone_) return Fail(400, "malformed request line");
        if (beast_->is_done()) {
            consumed_ = fed_;
            return Status::Complete;
        }
    }
    // Beast is given at most this much at a time: what it cannot read within it (a chunk line or
    // trailers) is refused the same however the bytes arrived.
    const size_t window = limits_.maxLineBytes + limits_.maxHeaderBytes;
    for (;;) {
        const std::string_view rest = buffer.substr(fed_);
        const size_t offered = std::min(rest.size(), window);
        error_code ec;
        const size_t used = beast_->put(boost::asio::const_buffer(rest.data(), offered), ec);
        fed_ += used;
        if (errorStatus_ != 0) return Status::Error;
        if (ec == http::error::need_more) {
            if (beast_->is_done()) break;
            // Progress was made, so the window moves on to the bytes not yet taken before deciding
            // whether more are needed.
            if (used > 0) continue;
            // A full window from which Beast could take nothing will not be helped by more bytes;
            // a shorter one just waits.
            if (offered == window) {
                return chunked_ ? Fail(431, "the trailers are too large")
                                : Fail(431, "the request headers are too large");
            }
            return Status::NeedMore;
        }
        if (ec) return FailOn(ec, buffer);
        if (beast_->is_done()) break;
        if (used == 0) return Status::NeedMore;
    }
    consumed_ = fed_;
    return Status::Complete;
}

// What Beast refused, as our answer says it.
HttpRequestParser::Status HttpRequestParser::FailOn(const boost::system::error_code& ec,
                                                    std::string_view buffer) {
    // Only the head is searched for the cause, so body bytes that look like a header line cannot
    // change the answer.
    const std::string_view head = buffer.substr(0, headBytes_);
    if (ec == http::error::body_limit) return Fail(413, "the body is too large");
    if (ec == http::error::bad_content_length) {
        // Beast has one code for both cases: a 20-digit length gets 413, "12x" gets 400.
        return LengthOverflows(head) ? Fail(413, "the body is too large")
                                     : Fail(400, "malformed Content-Length");
    }
    if (ec == http::error::bad_version && NamesAnotherVersion(head))
        return Fail(505, "HTTP version not supported");
    if (ec == http::error::bad_transfer_encoding) {
        // The same Beast error covers three cases; headDone_ picks out the trailers, then
        // sawLength_ separates the two that concern the head.
        if (headDone_) return Fail(400, "a framing field in the trailers");
        return sawLength_ ? Fail(400, "Content-Length beside a transfer coding")
                          : Fail(501, "only the chunked transfer coding is accepted");
    }
    return Fail(400, ec.message());
}

}  // namespace sdk::cloud::emulator_detail
