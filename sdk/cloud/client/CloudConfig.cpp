/*
 * Builds the set of base URLs, names and time-outs that the cloud clients use, from one of three
 * starting points, and can then redirect it to local emulators. The two factories derive every URL
 * and name from a project id or a single base URL. LoadFile parses and checks a JSON file, picks a
 * factory by whether "emulator" is present, then lays the file's explicit values over the result.
 * ApplyEmulatorHosts edits an existing config in place, so it has to run after the config is
 * built. Base URLs are kept without a trailing slash on these paths, because request paths are
 * appended with their own.
 */
#include "sdk/cloud/client/CloudConfig.h"

#include <charconv>
#include <set>
#include <string_view>

#include "engine/io/Files.h"
#include "engine/json/Json.h"

namespace sdk::cloud {

namespace {

bool IsHttpUrl(std::string_view url) {
    const auto rest = [&](std::string_view scheme) {
        return url.starts_with(scheme) && url.size() > scheme.size() && url[scheme.size()] != '/';
    };
    return rest("http://") || rest("https://");
}

std::string WithoutTrailingSlash(std::string url) {
    while (url.ends_with('/')) url.pop_back();
    return url;
}

std::string DefaultBucket(const std::string& projectId) {
    return projectId + ".appspot.com";
}
std::string DefaultDatabaseName(const std::string& projectId) {
    return projectId + "-default-rtdb";
}

// "host:port" with a port in 1..65535; the official tooling also tolerates a leading "http://".
std::optional<std::string> EmulatorOrigin(std::string_view value) {
    if (value.starts_with("http://")) value.remove_prefix(7);
    while (value.ends_with('/')) value.remove_suffix(1);
    // The last colon separates the port, so a bracketed IPv6 host keeps its own: "[::1]:9000"
    // gives host "[::1]" and port "9000".
    const std::size_t colon = value.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const std::string_view host = value.substr(0, colon);
    const std::string_view port = value.substr(colon + 1);
    unsigned number = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
    // from_chars stops at the first non-digit, so the end check is what refuses "90x". An empty
    // port or a number too big for unsigned comes back in ec; 70000 parses and is refused by the
    // range.
    if (ec != std::errc() || end != port.data() + port.size() || number == 0 || number > 65535)
        return std::nullopt;
    if (host.find_first_of("/?#@ ") != std::string_view::npos) return std::nullopt;
    return "http://" + std::string(value);
}

// The database name the official emulator expects as ns=: the first label of a service database host.
std::string NamespaceFromDatabaseUrl(std::string_view url, const std::string& projectId) {
    const std::size_t start = url.find("://");
    if (start != std::string_view::npos) {
        std::string_view host = url.substr(start + 3);
        host = host.substr(0, host.find_first_of("/:"));
        const std::size_t dot = host.find('.');
        const std::string_view domain =
            dot == std::string_view::npos ? std::string_view{} : host.substr(dot + 1);
        // A regional host has the region between name and domain, hence ends_with:
        // "demo.europe-west1.firebasedatabase.app" gives "demo". Hosts of any other domain, or
        // without a dot, fall through to the project's default name.
        if (domain == "firebaseio.com" || domain.ends_with("firebasedatabase.app")) {
            return std::string(host.substr(0, dot));
        }
    }
    return DefaultDatabaseName(projectId);
}

// Typed access to the fields of one JSON object, collecting failures instead of returning them. It
// keeps a reference to the root, which must outlive it.
class ConfigReader {
public:
    ConfigReader(const engine::Json& root, std::string file) : root_(root), file_(std::move(file)) {}

    bool Fail(const std::string& reason) {
        // The first failure is kept and later ones are dropped, so the order of the reads decides
        // which problem is reported.
        if (error_.empty()) error_ = "cloud config " + file_ + ": " + reason;
        return false;
    }
    const std::string& error() const { return error_; }

    // A string field; nullopt when absent. A present field of another type fails the read.
    std::optional<std::string> Text(const char* key) {
        const auto it = root_.find(key);
        if (it == root_.end()) return std::nullopt;
        if (!it->is_string()) {
            Fail(std::string("\"") + key + "\" must be a string");
            return std::nullopt;
        }
        return it->get<std::string>();
    }
    // nullopt means either absent or invalid; only error() tells them apart, so callers must check
    // it before relying on a missing value.
    std::optional<std::string> Url(const char* key) {
        auto url = Text(key);
        if (url && !IsHttpUrl(*url)) {
            Fail(std::string("\"") + key + "\" must be an http:// or https:// URL");
            return std::nullopt;
        }
        if (url) return WithoutTrailingSlash(std::move(*url));
        return std::nullopt;
    }
    void Seconds(const char* key, double& out) {
        const auto it = root_.find(key);
        if (it == root_.end()) return;
        // Written as !(x > 0) so that NaN is refused along with zero and negatives. On failure or
        // absence, out keeps the default it came with.
        if (!it->is_number() || !(it->get<double>() > 0)) {
            Fail(std::string("\"") + key + "\" must be a positive number of seconds");
            return;
        }
        out = it->get<double>();
    }

private:
    const engine::Json& root_;
    std::string file_;
    std::string error_;
};

}  // namespace

CloudConfig CloudConfig::Defaults(std::string projectId, std::string apiKey) {
    CloudConfig config;
    config.authBase = kRealAuthBase;
    config.tokenBase = kRealTokenBase;
    config.storageBase = kRealStorageBase;
    config.databaseBase = "https://" + DefaultDatabaseName(projectId) + ".firebaseio.com";
    config.bucket = DefaultBucket(projectId);
    // Moved only now, because the database URL and bucket above are derived from it.
    config.projectId = std::move(projectId);
    config.apiKey = std::move(apiKey);
    return config;
}

CloudConfig CloudConfig::ForEmulator(std::string baseUrl, std::string projectId, std::string bucket) {
    CloudConfig config;
    baseUrl = WithoutTrailingSlash(std::move(baseUrl));
    config.authBase = baseUrl + "/identitytoolkit.googleapis.com";
    config.tokenBase = baseUrl + "/securetoken.googleapis.com";
    config.databaseBase = baseUrl;
    config.storageBase = baseUrl;
    config.databaseNamespace = projectId;
    // An empty bucket means the project's default, which needs projectId before it is moved below.
    config.bucket = bucket.empty() ? DefaultBucket(projectId) : std::move(bucket);
    config.projectId = std::move(projectId);
    config.apiKey = kEmulatorApiKey;
    return config;
}

std::optional<CloudConfig> CloudConfig::LoadFile(const std::filesystem::path& path, std::string* error) {
    const auto fail = [&](std::string reason) -> std::optional<CloudConfig> {
        if (error) *error = std::move(reason);
        return std::nullopt;
    };
    const std::string name = path.string();
    const auto bytes = engine::ReadFileBytes(path);
    // A directory is refused with the same message even if reading it yielded bytes.
    if (!bytes || std::filesystem::is_directory(path))
        return fail("cloud config " + name + ": cannot read the file");
    std::string parseError;
    const auto root = engine::ParseJson(*bytes, &parseError);
    if (!root) return fail("cloud config " + name + ": not JSON (" + parseError + ")");
    if (!root->is_object()) return fail("cloud config " + name + ": must be a JSON object");

    static const std::set<std::string> kKnown = {"apiKey",
                                                 "projectId",
                                                 "storageBucket",
                                                 "databaseURL",
                                                 "databaseNamespace",
                                                 "emulator",
                                                 "authURL",
                                                 "tokenURL",
                                                 "storageURL",
                                                 "readTimeoutSeconds",
                                                 "uploadTimeoutSeconds",
                                                 "authDomain",
                                                 "messagingSenderId",
                                                 "appId",
                                                 "measurementId"};
    for (const auto& [key, value] : root->items()) {
        // A key that is read below must also be in kKnown, or files using it are refused here
        // before any field is read.
        if (!kKnown.contains(key)) return fail("cloud config " + name + ": unknown key \"" + key + "\"");
    }

    ConfigReader read(*root, name);
    const auto emulator = read.Url("emulator");
    const auto apiKey = read.Text("apiKey");
    const auto projectId = read.Text("projectId");
    const auto bucket = read.Text("storageBucket");
    const auto databaseUrl = read.Url("databaseURL");
    const auto ns = read.Text("databaseNamespace");
    const auto authUrl = read.Url("authURL");
    const auto tokenUrl = read.Url("tokenURL");
    const auto storageUrl = read.Url("storageURL");
    // A malformed "emulator" also arrives here as nullopt, but its error was recorded first, so
    // the missing-key failures added here do not hide it.
    if (!emulator) {
        if (!projectId) read.Fail("\"projectId\" is missing");
        if (!apiKey) read.Fail("\"apiKey\" is missing");
    }
    if (projectId && projectId->empty()) read.Fail("\"projectId\" is empty");
    // Must come before the config is built: without an emulator, projectId and apiKey are
    // dereferenced there, and only this check guarantees they are set.
    if (!read.error().empty()) return fail(read.error());

    CloudConfig config =
        emulator ? ForEmulator(*emulator, projectId.value_or(kEmulatorProjectId), bucket.value_or(""))
                 : Defaults(*projectId, *apiKey);
    if (apiKey) config.apiKey = *apiKey;
    // An empty bucket counts as absent and leaves the factory's default in place.
    if (bucket && !bucket->empty()) config.bucket = *bucket;
    if (databaseUrl) config.databaseBase = *databaseUrl;
    // Unlike the bucket, an empty namespace is applied, which clears the one ForEmulator took from
    // the project id.
    if (ns) config.databaseNamespace = *ns;
    if (authUrl) config.authBase = *authUrl;
    if (tokenUrl) config.tokenBase = *tokenUrl;
    if (storageUrl) config.storageBase = *storageUrl;
    read.Seconds("readTimeoutSeconds", config.timeouts.readSeconds);
    read.Seconds("uploadTimeoutSeconds", config.timeouts.uploadSeconds);
    // A second check, because the time-outs are written straight into config and so can only be
    // read once it exists.
    if (!read.error().empty()) return fail(read.error());
    return config;
}

bool CloudConfig::ApplyEmulatorHosts(const GetEnv& getenv, std::string* error) {
    struct Host {
        const char* variable;
        std::optional<std::string> origin;
    };
    // The order is fixed: the code after the loop picks auth, database and storage by index 0, 1
    // and 2.
    Host hosts[] = {{"FIREBASE_AUTH_EMULATOR_HOST", {}},
                    {"FIREBASE_DATABASE_EMULATOR_HOST", {}},
                    {"FIREBASE_STORAGE_EMULATOR_HOST", {}}};
    // All values are checked before any is applied, so a bad one changes nothing.
    for (Host& host : hosts) {
        // An empty getenv function makes every variable count as unset, so the call succeeds and
        // changes nothing.
        const char* value = getenv ? getenv(host.variable) : nullptr;
        if (value == nullptr || *value == '\0') continue;
        host.origin = EmulatorOrigin(value);
        if (!host.origin) {
            if (error) *error = std::string(host.variable) + " must be host:port, not \"" + value + "\"";
            return false;
        }
    }
    if (const auto& auth = hosts[0].origin) {
        authBase = *auth + "/identitytoolkit.googleapis.com";
        tokenBase = *auth + "/securetoken.googleapis.com";
    }
    if (const auto& database = hosts[1].origin) {
        if (databaseNamespace.empty()) databaseNamespace = NamespaceFromDatabaseUrl(databaseBase, projectId);
        databaseBase = *database;
    }
    if (const auto& storage = hosts[2].origin) storageBase = *storage;
    return true;
}

}  // namespace sdk::cloud
