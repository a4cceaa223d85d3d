#pragma once
// One request and its answer as the emulator's services see them, free of the HTTP server library, so the
// services stay plain code and only CloudEmulator.cpp talks to the server.
//
// Ownership: an HttpRequest views the server's buffers and lives for one handler call. Thread safety: one
// request per thread; nothing is shared.

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sdk::cloud::emulator_detail {

struct HttpRequest {
    std::string method;
    std::string path;                                     // percent-decoded, without the query
    std::string rawPath;                                  // as sent, still percent-encoded, without the query
    std::multimap<std::string, std::string> query;        // decoded
    std::function<std::string(std::string_view)> header;  // "" when absent; names case-insensitive
    std::string_view body;
    std::string remoteAddress;  // the client's IP address, as text

    std::string Query(const std::string& name) const {
        const auto it = query.find(name);
        return it == query.end() ? std::string() : it->second;
    }
    bool HasQuery(const std::string& name) const { return query.count(name) > 0; }
};

// A file answered in pieces rather than read into memory; closes its descriptor when dropped.
struct FileBody {
    int fd = -1;
    uint64_t size = 0;    // bytes to send
    uint64_t offset = 0;  // where they start in the file (a range)
    FileBody() = default;
    FileBody(const FileBody&) = delete;
    FileBody& operator=(const FileBody&) = delete;
    ~FileBody();
};

struct HttpReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;
    std::shared_ptr<FileBody> file;  // set: stream this instead of body
    bool drop = false;               // close the connection without answering

    static HttpReply Json(int status, const nlohmann::json& value) {
        HttpReply reply;
        reply.status = status;
        // Replacing stray invalid UTF-8 keeps a reply from throwing; stored data is checked on the way in.
        reply.body = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return reply;
    }
};

// Deeper than any document of the dialect; deeper outside input is refused before it is parsed.
constexpr size_t kMaxJsonDepth = 64;

// Outside JSON (request bodies, token parts, files in the data folder): discarded when malformed or nested
// deeper than kMaxJsonDepth.
nlohmann::json ParseOutsideJson(std::string_view text);

// Who is asking, from the token or key the request carried.
struct Caller {
    enum class Token { None, Valid, Invalid, Expired };
    bool admin = false;  // presented the emulator's admin key
    Token token = Token::None;
    std::string uid;           // set when token == Valid
    std::string tokenProblem;  // readable reason when Invalid or Expired

    bool signedIn() const { return token == Token::Valid; }
};

}  // namespace sdk::cloud::emulator_detail
