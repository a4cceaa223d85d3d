/*
 * Reads one node of the JSON database by turning a slash-separated path into a GET and the answer
 * into a DatabaseResult. GetValueAsync fixes one deadline, has NodeUrl check and encode the path,
 * starts the token fetch and hands everything to ReadNode, which awaits the token, sends the
 * request and parses the body. Refused paths, token failures, HTTP errors and unreadable answers
 * all come back in the result's error field.
 */
#include "sdk/cloud/client/CloudDatabase.h"

#include <utility>
#include <vector>

#include "engine/web/HttpClient.h"
#include "engine/web/Url.h"
#include "sdk/cloud/client/CloudAuth.h"
#include "sdk/cloud/client/detail/ClientSupport.h"

namespace sdk::cloud {

using client_detail::Deadline;
using client_detail::MakeError;

namespace {

DatabaseResult Failed(CloudError error) {
    DatabaseResult result;
    result.error = std::move(error);
    return result;
}

// A free coroutine that holds copies, not the client, across its waits.
engine::Task<DatabaseResult> ReadNode(std::string url, std::string ns, engine::HttpTransport* transport,
                                      std::string what, engine::Task<IdTokenResult> token, Deadline deadline);

}  // namespace

CloudDatabase::CloudDatabase(CloudConfig config, CloudAuth& auth, engine::HttpTransport* transport)
    : config_(std::move(config)), auth_(&auth), transport_(transport) {}

CloudDatabase::~CloudDatabase() = default;

// Skips empty keys, so "/a//b/" gives the base plus "/a/b.json". The first unusable key ends the
// walk, and its reason goes to problem when the caller passed one.
std::optional<std::string> CloudDatabase::NodeUrl(const std::string& path, std::string* problem) const {
    std::string url = config_.databaseBase;
    std::size_t start = 0;
    // The bound includes path.size(), where find returns npos and the key comes out empty; the
    // next start then lies past the end and stops the loop.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string_view key = std::string_view(path).substr(start, end - start);
        if (!key.empty()) {
            if (std::string why = client_detail::DatabaseKeyProblem(key); !why.empty()) {
                if (problem) *problem = std::move(why);
                return std::nullopt;
            }
            url += '/';
            url += engine::PercentEncode(key);
        }
        start = end + 1;
    }
    // An unchanged length means no key was appended, so the path is the root and becomes "/.json"
    // after the base.
    if (url.size() == config_.databaseBase.size()) url += '/';
    return url + ".json";
}

engine::Task<DatabaseResult> CloudDatabase::GetValueAsync(std::string path,
                                                          std::optional<double> timeoutSeconds) const {
    const Deadline deadline(timeoutSeconds.value_or(config_.timeouts.readSeconds));
    // Leading slashes go so that "//a/b" is reported as "/a/b". A path without any other character
    // gives npos, which substr would reject by throwing.
    const std::size_t first = path.find_first_not_of('/');
    const std::string what =
        "database read of /" + (first == std::string::npos ? std::string() : path.substr(first));
    std::string problem;
    auto url = NodeUrl(path, &problem);
    if (!url) {
        return engine::Task<DatabaseResult>::FromResult(
            Failed(MakeError(CloudErrorKind::InvalidArgument, what + " refused: " + problem)));
    }
    auto token = auth_->FetchIdTokenAsync(deadline.Remaining());
    return ReadNode(std::move(*url), config_.databaseNamespace, transport_, what, std::move(token), deadline);
}

namespace {

engine::Task<DatabaseResult> ReadNode(std::string url, std::string ns, engine::HttpTransport* transport,
                                      std::string what, engine::Task<IdTokenResult> tokenTask,
                                      Deadline deadline) {
    // Parameters taken by value live in the coroutine frame, so they are still valid after this
    // wait.
    const IdTokenResult token = co_await tokenTask;
    if (token.error)
        co_return Failed(MakeError(token.error.kind, what + ": " + token.error.message, token.error.status));

    std::vector<std::pair<std::string, std::string>> query;
    if (token.token) query.emplace_back("auth", *token.token);
    if (!ns.empty()) query.emplace_back("ns", ns);
    // From here the URL holds the ID token, so errors are labelled with what and not with the URL.
    if (!query.empty()) url += "?" + engine::BuildQuery(query);

    engine::HttpRequest request;
    request.url = std::move(url);
    // Measured again after the token wait: with 10 seconds allowed and 3 spent on the token, the
    // read gets 7. Connecting may not take longer than that either.
    request.timeoutSeconds = deadline.Remaining();
    request.connectTimeoutSeconds = std::min(request.timeoutSeconds, request.connectTimeoutSeconds);
    const engine::HttpResponse response =
        co_await engine::HttpClient(transport).SendAsync(std::move(request));
    if (CloudError error = client_detail::ErrorOf(response, what)) co_return Failed(std::move(error));

    std::string parseError;
    auto value = engine::ParseJson(response.body, &parseError);
    if (!value)
        co_return Failed(
            MakeError(CloudErrorKind::BadAnswer, what + ": the answer is not JSON", response.status));
    DatabaseResult result;
    result.value = std::move(*value);
    co_return result;
}

}  // namespace

}  // namespace sdk::cloud
