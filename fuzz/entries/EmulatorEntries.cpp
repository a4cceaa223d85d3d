// The cloud emulator's request handlers, reached the way any local process reaches them: HTTP on
// loopback, against a real emulator over a scratch folder. Inputs are requests in a small text form, so
// that seeds read like the dialect's own examples:
//
//   METHOD TARGET                  TARGET is path?query; {TOKEN}, {ADMIN}, {BUCKET} and {REFRESH} are
//   Header-Name: value             replaced by a signed-in user's ID token, the admin key, the bucket and
//   ...                            the user's refresh token, so inputs get past the access rules
//   <empty line>
//   body

#include <httplib.h>
#include <stdlib.h>
#include <charconv>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz/FuzzEntries.h"
#include "fuzz/FuzzWorld.h"
#include "sdk/cloud/emulator/CloudEmulator.h"
#include "sdk/cloud/emulator/detail/Codec.h"
#include "sdk/cloud/emulator/detail/HttpRequestParser.h"

namespace fuzzing {

namespace {

struct Cloud {
    std::unique_ptr<sdk::cloud::CloudEmulator> emulator;
    std::unique_ptr<httplib::Client> client;
    std::string idToken, refreshToken;
    int served = 0;
};

// Uploads pile up objects; a fresh folder now and then keeps a long run's disk use flat.
constexpr int kInputsPerFolder = 5000;

Cloud& TheCloud() {
    static Cloud cloud;
    if (cloud.emulator && cloud.served < kInputsPerFolder) return cloud;
    static int generation = 0;
    cloud.client.reset();
    cloud.emulator.reset();
    sdk::cloud::EmulatorOptions options;
    options.dataDir = ScratchDir() / ("cloud-" + std::to_string(generation++));
    std::error_code ec;
    std::filesystem::remove_all(ScratchDir() / ("cloud-" + std::to_string(generation - 2)), ec);
    // In memory where the machine has it: every write is synced, and disks sync at a few hundred a second.
    if (std::filesystem::is_directory("/dev/shm")) {
        static const std::filesystem::path shm = [] {
            std::string pattern = "/dev/shm/vellora-fuzz-cloud-XXXXXX";
            if (!::mkdtemp(pattern.data())) std::abort();
            return std::filesystem::path(pattern);
        }();
        std::filesystem::remove_all(shm / ("cloud-" + std::to_string(generation - 2)), ec);
        options.dataDir = shm / ("cloud-" + std::to_string(generation - 1));
    }
    options.log = [](std::string_view) {};
    std::string error;
    cloud.emulator = sdk::cloud::CloudEmulator::Start(std::move(options), &error);
    if (!cloud.emulator) {
        std::fprintf(stderr, "emulator did not start: %s\n", error.c_str());
        std::abort();
    }
    cloud.emulator->PutObject("TransformData/fuzz.json", R"({"ver":0})", "application/json");
    cloud.emulator->PutDatabase("Markers", nlohmann::json::parse(R"({"m-bs-1":1,"m-sg-58":2})"));
    cloud.client = std::make_unique<httplib::Client>("127.0.0.1", cloud.emulator->port());
    cloud.client->set_url_encode(false);
    cloud.client->set_keep_alive(true);
    cloud.client->set_tcp_nodelay(true);  // headers and body go out as two writes
    cloud.client->set_read_timeout(10, 0);
    auto signUp = cloud.client->Post("/identitytoolkit.googleapis.com/v1/accounts:signUp?key=fuzz",
                                     R"({"returnSecureToken":true})", "application/json");
    const auto body = signUp ? nlohmann::json::parse(signUp->body, nullptr, false) : nlohmann::json();
    if (!body.is_object()) std::abort();
    cloud.idToken = body.value("idToken", "");
    cloud.refreshToken = body.value("refreshToken", "");
    cloud.served = 0;
    return cloud;
}

void ReplaceAll(std::string& text, std::string_view from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

std::string_view NextLine(std::string_view& rest) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// httplib refuses header bytes that could split a request; the fuzzer finds those at once otherwise.
bool PlainHeaderText(std::string_view text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

bool SameHeaderName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

void EmulatorRequest(std::string_view input) {
    Cloud& cloud = TheCloud();
    ++cloud.served;
    auto substitute = [&](std::string_view raw) {
        std::string text(raw);
        ReplaceAll(text, "{TOKEN}", cloud.idToken);
        ReplaceAll(text, "{REFRESH}", cloud.refreshToken);
        ReplaceAll(text, "{ADMIN}", cloud.emulator->adminKey());
        ReplaceAll(text, "{BUCKET}", cloud.emulator->bucket());
        return text;
    };

    std::string_view rest = input;
    const std::string_view requestLine = NextLine(rest);
    const size_t space = requestLine.find(' ');
    httplib::Request request;
    request.method = std::string(requestLine.substr(0, space));
    if (request.method != "GET" && request.method != "POST" && request.method != "PUT" &&
        request.method != "PATCH" && request.method != "DELETE") {
        request.method = "POST";
    }
    std::string target = substitute(space == std::string_view::npos ? "/" : requestLine.substr(space + 1));
    if (target.empty() || target.front() != '/' || !PlainHeaderText(target) ||
        target.find(' ') != std::string::npos) {
        return;
    }
    request.path = target;
    while (!rest.empty()) {
        const std::string_view line = NextLine(rest);
        if (line.empty()) break;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) continue;
        std::string name(line.substr(0, colon));
        std::string value = substitute(line.substr(colon + 1));
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        if (!PlainHeaderText(name) || !PlainHeaderText(value) || name.find(' ') != std::string::npos)
            continue;
        // Framing is the client's to set: a mismatch only makes the client wait for its own time-out.
        if (SameHeaderName(name, "Content-Length") || SameHeaderName(name, "Transfer-Encoding") ||
            SameHeaderName(name, "Host") || SameHeaderName(name, "Connection")) {
            continue;
        }
        request.headers.emplace(std::move(name), std::move(value));
    }
    request.body = substitute(rest);
    if (request.method != "GET" && !request.has_header("Content-Type")) {
        request.headers.emplace("Content-Type", "application/octet-stream");
    }

    httplib::Response response;
    httplib::Error error = httplib::Error::Success;
    const bool answered = cloud.client->send(request, response, error);
    // Injected faults would break the next inputs' answers on purpose: the parser was the point.
    if (target.starts_with("/emulator/v1/faults")) cloud.emulator->faults().Clear();
    if (!answered) {
        // A refused or reset connection is an answer too, but a server that died is a finding.
        if (!cloud.emulator->running()) PropertyBroken("emulator_request", "the emulator stopped serving");
        auto health = cloud.client->Get("/emulator/v1/health");
        if (!health) PropertyBroken("emulator_request", "the emulator no longer answers after a request");
        return;
    }
    if (response.status >= 500 && response.status != 503) {
        std::fprintf(stderr, "%s %s -> %d %s\n", request.method.c_str(), request.path.c_str(),
                     response.status, response.body.substr(0, 300).c_str());
        PropertyBroken("emulator_request", "a request got a server error");
    }
}

// The multipart splitter on its own, far faster than through HTTP: first line the boundary, then the body.
void EmulatorMultipart(std::string_view input) {
    std::string_view rest = input;
    const std::string_view boundary = NextLine(rest);
    auto parts = sdk::cloud::emulator_detail::ParseMultipart(rest, boundary);
    if (parts) {
        for (const auto& part : *parts) {
            if (part.body.data() < rest.data() ||
                part.body.data() + part.body.size() > rest.data() + rest.size()) {
                PropertyBroken("emulator_multipart", "a part's body lies outside the request body");
            }
        }
    }
    (void)sdk::cloud::emulator_detail::ParseFormBody(rest);
    (void)sdk::cloud::emulator_detail::HeaderParameter(boundary, "boundary");
}

// A download's Range header against an object size: first line the size, the rest the header's value.
// A range it grants lies inside the object; the names it refuses are refused whole.
void EmulatorRange(std::string_view input) {
    std::string_view rest = input;
    const std::string_view sizeText = NextLine(rest);
    uint64_t size = 0;
    std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
    const auto range = sdk::cloud::emulator_detail::ParseByteRange(rest, size);
    if (range && range->first <= range->second && (range->second >= size || size == 0)) {
        PropertyBroken("emulator_range", "a granted range reaches past the object");
    }
    (void)sdk::cloud::emulator_detail::HasControlChars(rest);
}

// The server's request parser on raw bytes, as a connection delivers them: the first byte sets how many
// arrive at a time, the rest is the stream (pipelined requests included). Fed in pieces, it must read
// exactly what it reads from the whole buffer at once.
void EmulatorHttpParser(std::string_view input) {
    using sdk::cloud::emulator_detail::HttpParseLimits;
    using sdk::cloud::emulator_detail::HttpRequestParser;
    if (input.empty()) return;
    const size_t step = 1 + static_cast<unsigned char>(input[0]) % 64;
    const std::string_view stream = input.substr(1);
    const HttpParseLimits limits{512, 4096, size_t(1) << 16};  // small, so inputs reach every cap
    size_t offset = 0;
    for (int request = 0; request < 8 && offset < stream.size(); ++request) {
        const std::string_view rest = stream.substr(offset);
        HttpRequestParser whole(limits);
        const auto wholeStatus = whole.Parse(rest);
        HttpRequestParser pieces(limits);
        auto piecesStatus = HttpRequestParser::Status::NeedMore;
        for (size_t n = std::min(step, rest.size());; n = std::min(n + step, rest.size())) {
            piecesStatus = pieces.Parse(rest.substr(0, n));
            if (piecesStatus != HttpRequestParser::Status::NeedMore || n == rest.size()) break;
        }
        if (wholeStatus != piecesStatus)
            PropertyBroken("emulator_http_parser", "pieces and the whole disagree");
        if (wholeStatus != HttpRequestParser::Status::Complete) return;
        if (whole.consumed() == 0 || whole.consumed() > rest.size() ||
            whole.consumed() != pieces.consumed() || whole.method() != pieces.method() ||
            whole.target() != pieces.target() || whole.headers() != pieces.headers() ||
            whole.Body(rest) != pieces.Body(rest)) {
            PropertyBroken("emulator_http_parser", "a request read in pieces differs from the whole");
        }
        if (whole.Body(rest).size() > limits.maxBodyBytes)
            PropertyBroken("emulator_http_parser", "a body over the cap");
        offset += whole.consumed();
    }
}

}  // namespace fuzzing
