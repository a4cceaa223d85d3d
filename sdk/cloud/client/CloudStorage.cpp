/*
 * Fetches download links and uploads bytes for objects in one storage bucket. Both operations
 * check the object path, fix a deadline, obtain an ID token and then send a request whose time-out
 * is whatever the token fetch left over. The link path is a coroutine (GetDownloadUrlAsync into
 * FetchLink), whereas PutBytesAsync chains callbacks and ends in ReadUpload. StorageError words
 * the failures of both.
 */
#include "sdk/cloud/client/CloudStorage.h"

#include <utility>

#include "engine/web/HttpClient.h"
#include "engine/web/HttpTransport.h"
#include "engine/web/Url.h"
#include "sdk/cloud/client/CloudAuth.h"
#include "sdk/cloud/client/detail/ClientSupport.h"

namespace sdk::cloud {

namespace {

using client_detail::Deadline;
using client_detail::MakeError;
using engine::Json;

// Works for any result type that has an error field; the other fields keep their defaults.
template <typename Result>
Result Failed(CloudError error) {
    Result result;
    result.error = std::move(error);
    return result;
}

// The storage's own wording for the cases callers branch on.
CloudError StorageError(const engine::HttpResponse& response, const std::string& what) {
    CloudError error = client_detail::ErrorOf(response, what);
    // Kind and status stay as ErrorOf set them; just the wording is replaced, which also drops the
    // server's own text.
    if (error.kind == CloudErrorKind::NotFound) error.message = what + " failed: object not found";
    if (error.kind == CloudErrorKind::PermissionDenied)
        error.message = what + " failed: access denied (HTTP " + std::to_string(error.status) + ")";
    return error;
}

// Without a token the request goes out with no Authorization header, and the service's access
// rules decide.
void Authorize(engine::HttpRequest& request, const IdTokenResult& token) {
    if (token.token) request.headers.emplace_back("Authorization", "Firebase " + *token.token);
}

// The field is a comma-separated list, and empty entries are skipped: ",abc,def" gives "abc". A
// missing field, one that is not a string, or a list of bare commas gives an empty string.
std::string FirstDownloadToken(const Json& metadata) {
    const auto it = metadata.find("downloadTokens");
    if (it == metadata.end() || !it->is_string()) return {};
    const std::string tokens = it->get<std::string>();
    std::size_t start = 0;
    while (start < tokens.size()) {
        // With no further comma find returns npos, and min turns that into the end of the string.
        const std::size_t end = std::min(tokens.find(',', start), tokens.size());
        std::string token = tokens.substr(start, end - start);
        if (!token.empty()) return token;
        start = end + 1;
    }
    return {};
}

engine::Task<LinkResult> FetchLink(std::string objectUrl, std::string what, engine::HttpTransport* transport,
                                   engine::Task<IdTokenResult> tokenTask, Deadline deadline) {
    const IdTokenResult token = co_await tokenTask;
    if (token.error)
        co_return Failed<LinkResult>(MakeError(token.error.kind, what + ": " + token.error.message));

    engine::HttpRequest request;
    // Copied, not moved, because the same URL is the base of the finished link below.
    request.url = objectUrl;
    // Read after the token wait, so token fetch and metadata request share the one time allowance.
    request.timeoutSeconds = deadline.Remaining();
    request.connectTimeoutSeconds = std::min(request.timeoutSeconds, request.connectTimeoutSeconds);
    Authorize(request, token);
    const engine::HttpResponse response =
        co_await engine::HttpClient(transport).SendAsync(std::move(request));
    if (CloudError error = StorageError(response, what)) co_return Failed<LinkResult>(std::move(error));

    const auto metadata = engine::ParseJson(response.body);
    // A body that parses but is an array or a plain value is refused here, since the lookup below
    // expects an object.
    if (!metadata || !metadata->is_object()) {
        co_return Failed<LinkResult>(
            MakeError(CloudErrorKind::BadAnswer, what + ": the metadata is not a JSON object"));
    }
    LinkResult result;
    // An object without a token is no failure: the result keeps an empty url and no error.
    if (const std::string downloadToken = FirstDownloadToken(*metadata); !downloadToken.empty()) {
        result.url = objectUrl + "?alt=media&token=" + engine::PercentEncode(downloadToken);
    }
    co_return result;
}

// Lays out two parts, the metadata JSON and then the raw bytes, each introduced by "--" plus the
// boundary; the closing delimiter has "--" after it as well. contentType is written into a part
// header as it stands, so it must hold no line break, which PutBytesAsync checks beforehand.
std::string MultipartBody(const std::string& boundary, const std::string& objectPath,
                          const std::string& contentType, const std::string& bytes) {
    Json metadata = {{"name", objectPath}};
    // An empty type is left out of the metadata, while the part header below falls back to
    // application/octet-stream.
    if (!contentType.empty()) metadata["contentType"] = contentType;
    std::string body;
    // The extra 512 bytes make room for delimiters, headers and metadata; a long object path
    // merely causes a reallocation.
    body.reserve(bytes.size() + 512);
    body += "--" + boundary + "\r\nContent-Type: application/json; charset=utf-8\r\n\r\n";
    body += metadata.dump();
    body += "\r\n--" + boundary + "\r\nContent-Type: ";
    body += contentType.empty() ? "application/octet-stream" : contentType;
    body += "\r\n\r\n";
    body += bytes;
    // The line break before the delimiter belongs to the delimiter, so it does not become part of
    // the stored bytes.
    body += "\r\n--" + boundary + "--\r\n";
    return body;
}

// Success needs a 2xx status, a JSON object and a non-empty md5Hash string. A BadAnswer from here
// therefore does not prove that nothing was stored.
UploadResult ReadUpload(const engine::HttpResponse& response, const std::string& what) {
    if (CloudError error = StorageError(response, what)) return Failed<UploadResult>(std::move(error));
    auto metadata = engine::ParseJson(response.body);
    if (!metadata || !metadata->is_object()) {
        return Failed<UploadResult>(
            MakeError(CloudErrorKind::BadAnswer, what + ": the answer is not a JSON object"));
    }
    const auto md5 = metadata->find("md5Hash");
    if (md5 == metadata->end() || !md5->is_string() || md5->get<std::string>().empty()) {
        return Failed<UploadResult>(
            MakeError(CloudErrorKind::BadAnswer, what + ": the answer lacks md5Hash"));
    }
    UploadResult result;
    // Copied out before the metadata is moved, because md5 is an iterator into that same object.
    result.md5Hash = md5->get<std::string>();
    result.metadata = std::move(*metadata);
    return result;
}

}  // namespace

CloudStorage::CloudStorage(CloudConfig config, CloudAuth& auth, engine::HttpTransport* transport)
    : config_(std::move(config)), auth_(&auth), transport_(transport) {}

// Slashes inside the path are encoded too, so "a/b.png" becomes the single segment "a%2Fb.png".
std::string CloudStorage::ObjectUrl(const std::string& objectPath) const {
    return config_.storageBase + "/v0/b/" + engine::PercentEncode(config_.bucket) + "/o/" +
           engine::PercentEncode(objectPath);
}

engine::Task<LinkResult> CloudStorage::GetDownloadUrlAsync(std::string objectPath,
                                                           std::optional<double> timeoutSeconds) const {
    const Deadline deadline(timeoutSeconds.value_or(config_.timeouts.readSeconds));
    const std::string what = "download link of " + objectPath;
    if (std::string problem = client_detail::ObjectPathProblem(objectPath); !problem.empty()) {
        return engine::Task<LinkResult>::FromResult(
            Failed<LinkResult>(MakeError(CloudErrorKind::InvalidArgument, what + " refused: " + problem)));
    }
    // The fetch is started here, while the client is known to exist; FetchLink receives the
    // pending task and never touches auth_.
    auto token = auth_->FetchIdTokenAsync(deadline.Remaining());
    return FetchLink(ObjectUrl(objectPath), what, transport_, std::move(token), deadline);
}

void CloudStorage::PutBytesAsync(std::string objectPath, std::string bytes, std::string contentType,
                                 UploadDone done, std::optional<double> timeoutSeconds) const {
    // Calling an empty std::function throws, so a missing callback is replaced by one that does
    // nothing.
    if (!done) done = [](UploadResult) {};
    const Deadline deadline(timeoutSeconds.value_or(config_.timeouts.uploadSeconds));
    std::string what = "upload of " + objectPath;
    if (std::string problem = client_detail::ObjectPathProblem(objectPath); !problem.empty()) {
        return done(
            Failed<UploadResult>(MakeError(CloudErrorKind::InvalidArgument, what + " refused: " + problem)));
    }
    // A carriage return or line feed would end the part's Content-Type line early and change the
    // multipart framing. The refusal calls done at once, on the caller's thread.
    if (contentType.find_first_of("\r\n") != std::string::npos) {
        return done(Failed<UploadResult>(
            MakeError(CloudErrorKind::InvalidArgument, what + " refused: bad content type")));
    }

    std::string boundary;
    // The boundary must not occur in the payload, or the receiver would end the part there; a
    // clash simply draws another one.
    do {
        boundary = "vellora-" + client_detail::RandomHex(32);
    } while (bytes.find(boundary) != std::string::npos);
    engine::HttpRequest request;
    request.method = "POST";
    request.url = config_.storageBase + "/v0/b/" + engine::PercentEncode(config_.bucket) +
                  "/o?name=" + engine::PercentEncode(objectPath);
    request.headers = {{"X-Goog-Upload-Protocol", "multipart"},
                       {"Content-Type", "multipart/related; boundary=" + boundary}};
    request.body = MultipartBody(boundary, objectPath, contentType, bytes);

    // A local copy lets the callback capture the pointer instead of this, so the upload does not
    // depend on the client staying alive.
    engine::HttpTransport* transport = transport_;
    auth_->FetchIdToken(deadline.Remaining(), [transport, deadline, what = std::move(what),
                                               request = std::move(request),
                                               done = std::move(done)](IdTokenResult token) mutable {
        if (token.error) {
            return done(Failed<UploadResult>(MakeError(token.error.kind, what + ": " + token.error.message)));
        }
        Authorize(request, token);
        // Set here and not when the request was built, so time spent waiting for the token counts
        // against the upload.
        request.timeoutSeconds = deadline.Remaining();
        request.connectTimeoutSeconds = std::min(request.timeoutSeconds, request.connectTimeoutSeconds);
        auto& sender = transport ? *transport : engine::HttpTransport::Shared();
        sender.Send(std::move(request),
                    [what = std::move(what), done = std::move(done)](engine::HttpResponse response) {
                        done(ReadUpload(response, what));
                    });
    });
}

}  // namespace sdk::cloud
