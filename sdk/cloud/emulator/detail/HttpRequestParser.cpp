#include "sdk/cloud/emulator/detail/HttpRequestParser.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace sdk::cloud::emulator_detail {
namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

bool IsTokenChar(char c) {
    // strchr would find the terminator for NUL: "GE\0T" is no method.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

// Field values: visible characters, spaces, tabs and obs-text; no other control (a bare CR among them).
bool IsFieldValue(std::string_view value) {
    return std::all_of(value.begin(), value.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b == '\t' || (b >= 0x20 && b != 0x7f);
    });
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
        const size_t comma = value.find(',');
        std::string token(Trim(value.substr(0, comma)));
        std::transform(token.begin(), token.end(), token.begin(), Lower);
        if (!token.empty()) out.push_back(std::move(token));
        value = comma == std::string_view::npos ? std::string_view{} : value.substr(comma + 1);
    }
    return out;
}

}  // namespace

void HttpRequestParser::Reset() {
    *this = HttpRequestParser(limits_);
}

HttpRequestParser::Status HttpRequestParser::Fail(int status, std::string text) {
    errorStatus_ = status;
    errorText_ = std::move(text);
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
    return buffer.substr(headBytes_, contentLength_);
}

HttpRequestParser::Status HttpRequestParser::Parse(std::string_view buffer) {
    if (errorStatus_ != 0) return Status::Error;
    if (!headDone_) {
        for (;;) {
            const void* found = scanned_ < buffer.size()
                                    ? std::memchr(buffer.data() + scanned_, '\n', buffer.size() - scanned_)
                                    : nullptr;
            if (found == nullptr) {
                scanned_ = buffer.size();
                // A trailing CR may be this line's own: it does not count, as it does not once the LF is
                // here.
                size_t pending = scanned_ - lineStart_;
                if (pending > 0 && buffer[scanned_ - 1] == '\r') --pending;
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
            const bool blank = length == 0;
            lineStart_ = scanned_;
            if (blank) break;
        }
        headBytes_ = scanned_;
        headDone_ = true;
        if (ParseHead(buffer.substr(0, headBytes_)) == Status::Error) return Status::Error;
        chunkCursor_ = headBytes_;
    }
    if (chunked_) return ParseChunked(buffer);
    if (buffer.size() - headBytes_ < contentLength_) return Status::NeedMore;
    consumed_ = headBytes_ + contentLength_;
    return Status::Complete;
}

HttpRequestParser::Status HttpRequestParser::ParseHead(std::string_view head) {
    std::vector<std::string_view> lines;
    while (!head.empty()) {
        const size_t newline = head.find('\n');
        std::string_view line = head.substr(0, newline);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) lines.push_back(line);
        head = newline == std::string_view::npos ? std::string_view{} : head.substr(newline + 1);
    }
    if (lines.empty()) return Fail(400, "no request line");
    for (const std::string_view line : lines) {
        if (line.find('\r') != std::string_view::npos) return Fail(400, "a bare CR in the request head");
    }
    // METHOD SP target SP HTTP/1.x
    const std::string_view line = lines[0];
    const size_t first = line.find(' ');
    const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) {
        return Fail(400, "malformed request line");
    }
    method_ = std::string(line.substr(0, first));
    target_ = std::string(line.substr(first + 1, second - first - 1));
    const std::string_view version = line.substr(second + 1);
    if (method_.empty() || !std::all_of(method_.begin(), method_.end(), IsTokenChar)) {
        return Fail(400, "malformed method");
    }
    if (target_.empty() || target_.front() != '/') return Fail(400, "the request target is not a path");
    for (const char c : target_) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return Fail(400, "malformed request target");
    }
    if (version == "HTTP/1.1") {
        keepAlive_ = true;
    } else if (version == "HTTP/1.0") {
        keepAlive_ = false;
    } else if (version.starts_with("HTTP/")) {
        return Fail(505, "HTTP version not supported");
    } else {
        return Fail(400, "malformed request line");
    }

    bool haveLength = false;
    size_t hosts = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string_view header = lines[i];
        const size_t colon = header.find(':');
        if (colon == 0 || colon == std::string_view::npos) return Fail(400, "malformed header line");
        const std::string_view name = header.substr(0, colon);
        if (!std::all_of(name.begin(), name.end(), IsTokenChar)) return Fail(400, "malformed header name");
        const std::string_view value = Trim(header.substr(colon + 1));
        if (!IsFieldValue(value)) return Fail(400, "a control character in a header value");
        headers_.emplace_back(std::string(name), std::string(value));
        if (EqualsIgnoreCase(name, "Host")) ++hosts;

        if (EqualsIgnoreCase(name, "Content-Length")) {
            size_t length = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
            if (value.empty() || ec != std::errc() || end != value.data() + value.size()) {
                return ec == std::errc::result_out_of_range ? Fail(413, "the body is too large")
                                                            : Fail(400, "malformed Content-Length");
            }
            if (haveLength && length != contentLength_) return Fail(400, "conflicting Content-Length");
            haveLength = true;
            contentLength_ = length;
        } else if (EqualsIgnoreCase(name, "Transfer-Encoding")) {
            const auto codings = Tokens(value);
            if (codings.empty() || codings.back() != "chunked" ||
                std::any_of(codings.begin(), codings.end() - 1,
                            [](const std::string& c) { return c != "identity"; })) {
                return Fail(501, "only the chunked transfer coding is accepted");
            }
            chunked_ = true;
        } else if (EqualsIgnoreCase(name, "Content-Encoding")) {
            for (const std::string& coding : Tokens(value)) {
                if (coding != "identity") return Fail(415, "compressed request bodies are not accepted");
            }
        } else if (EqualsIgnoreCase(name, "Connection")) {
            for (const std::string& option : Tokens(value)) {
                if (option == "close") keepAlive_ = false;
                if (option == "keep-alive") keepAlive_ = true;
            }
        } else if (EqualsIgnoreCase(name, "Expect")) {
            if (!EqualsIgnoreCase(value, "100-continue")) return Fail(417, "unknown expectation");
            expectContinue_ = true;
        }
    }
    if (chunked_ && haveLength) return Fail(400, "Content-Length beside a transfer coding");
    if (contentLength_ > limits_.maxBodyBytes) return Fail(413, "the body is too large");
    // HTTP/1.1 names its host exactly once.
    if (hosts > 1 || (hosts == 0 && version == "HTTP/1.1")) return Fail(400, "no single Host header");
    return Status::NeedMore;
}

HttpRequestParser::Status HttpRequestParser::ParseChunked(std::string_view buffer) {
    for (;;) {
        const std::string_view rest = buffer.substr(chunkCursor_);
        switch (chunkState_) {
            case ChunkState::Size:
            case ChunkState::DataEnd:
            case ChunkState::Trailer: {
                const size_t newline = rest.find('\n');
                // The cap holds whether the line's end has arrived yet or not, so how the bytes were
                // split never changes the answer.
                if (std::min(newline, rest.size()) > limits_.maxLineBytes)
                    return Fail(400, "a chunk line is too long");
                if (newline == std::string_view::npos) return Status::NeedMore;
                std::string_view line = rest.substr(0, newline);
                if (line.empty() || line.back() != '\r') return Fail(400, "a chunk line ends in a bare LF");
                line.remove_suffix(1);
                if (line.find('\r') != std::string_view::npos) return Fail(400, "a bare CR in a chunk line");
                chunkCursor_ += newline + 1;
                if (chunkState_ == ChunkState::DataEnd) {
                    if (!line.empty()) return Fail(400, "malformed chunk");
                    chunkState_ = ChunkState::Size;
                } else if (chunkState_ == ChunkState::Trailer) {
                    if (chunkCursor_ - trailerStart_ > limits_.maxHeaderBytes) {
                        return Fail(431, "the trailers are too large");
                    }
                    if (line.empty()) {
                        consumed_ = chunkCursor_;
                        return Status::Complete;
                    }
                    // Trailers are dropped, but not read past: framing fields there would be another
                    // parser's Content-Length.
                    const size_t colon = line.find(':');
                    const std::string_view name = line.substr(0, colon);
                    if (colon == 0 || colon == std::string_view::npos ||
                        !std::all_of(name.begin(), name.end(), IsTokenChar) ||
                        !IsFieldValue(line.substr(colon + 1))) {
                        return Fail(400, "malformed trailer line");
                    }
                    if (EqualsIgnoreCase(name, "Content-Length") ||
                        EqualsIgnoreCase(name, "Transfer-Encoding") || EqualsIgnoreCase(name, "Host") ||
                        EqualsIgnoreCase(name, "Content-Encoding")) {
                        return Fail(400, "a framing field in the trailers");
                    }
                } else {
                    const std::string_view size = Trim(line.substr(0, line.find(';')));
                    size_t length = 0;
                    const auto [end, ec] =
                        std::from_chars(size.data(), size.data() + size.size(), length, 16);
                    if (size.empty() || ec != std::errc() || end != size.data() + size.size()) {
                        return ec == std::errc::result_out_of_range ? Fail(413, "the body is too large")
                                                                    : Fail(400, "malformed chunk size");
                    }
                    if (length > limits_.maxBodyBytes - decoded_.size()) {
                        return Fail(413, "the body is too large");
                    }
                    chunkLeft_ = length;
                    chunkState_ = length == 0 ? ChunkState::Trailer : ChunkState::Data;
                    trailerStart_ = chunkCursor_;
                }
                break;
            }
            case ChunkState::Data: {
                if (rest.empty()) return Status::NeedMore;
                const size_t take = std::min(rest.size(), chunkLeft_);
                decoded_.append(rest.substr(0, take));
                chunkCursor_ += take;
                chunkLeft_ -= take;
                if (chunkLeft_ == 0) chunkState_ = ChunkState::DataEnd;
                break;
            }
        }
    }
}

}  // namespace sdk::cloud::emulator_detail
