/*
 * Uploads a packed folder to the cloud in a fixed order: bundles and marker images, placement
 * documents, the merged image target list, and last the marker versions. RunPublish reads
 * pack.json to learn what to send, and Publisher carries out the HTTP requests one at a time. Each
 * upload is checked by comparing the MD5 the cloud reports with that of the local bytes. Confirmed
 * objects are recorded in publish-state.json, so a run that stopped can be repeated without
 * sending them again. An error ends the run and lists what is still to be uploaded.
 */
#include "PublishCommand.h"

#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <iostream>
#include <vector>

#include "core/Constants.h"
#include "engine/io/Files.h"
#include "engine/json/Json.h"
#include "engine/web/HttpTransport.h"
#include "engine/web/Url.h"
#include "sdk/cloud/client/CloudConfig.h"

namespace vellora::content {

namespace fs = std::filesystem;
using engine::Json;

namespace {

std::string Base64(std::string_view bytes) {
    // Base64 turns every started group of 3 bytes into 4 characters: a 16-byte MD5 gives 4 * ((16
    // + 2) / 3) = 24. EVP_EncodeBlock also writes a closing zero, which falls on the string's own
    // terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Encodes the raw digest bytes, not their hex form, because the cloud reports md5Hash that way and
// the two strings are compared directly.
std::string Md5Base64(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    return Base64(std::string_view(reinterpret_cast<const char*>(digest), length));
}

// Key and token files often end in a line break, which must not get into an HTTP header. Only the
// end is trimmed; a file of nothing but blanks becomes empty and RunPublish refuses it.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Bundles have no case of their own and go out as plain binary data.
std::string ContentType(const std::string& object) {
    const std::string ext = fs::path(object).extension().string();
    if (ext == ".jpg") return "image/jpeg";
    if (ext == ".png") return "image/png";
    if (ext == ".json") return "application/json";
    return "application/octet-stream";
}

// Holds the connection settings and one kind of staff right: RunPublish fills either the key or
// the token, and the empty one is left out of the requests.
class Publisher {
public:
    Publisher(sdk::cloud::CloudConfig config, std::string key, std::string token)
        : config_(std::move(config)), key_(std::move(key)), token_(std::move(token)) {}

    // Makes the callback-based transport synchronous. The callback refers to the local promise,
    // which is valid because this method does not return before the answer has arrived. The upload
    // timeout applies to every request, downloads and the database patch included.
    engine::HttpResponse Send(engine::HttpRequest request) {
        if (!key_.empty()) request.headers.emplace_back("X-Emulator-Admin-Key", key_);
        if (!token_.empty()) request.headers.emplace_back("Authorization", "Firebase " + token_);
        request.timeoutSeconds = config_.timeouts.uploadSeconds;
        std::promise<engine::HttpResponse> done;
        auto answer = done.get_future();
        transport_.Send(std::move(request),
                        [&done](engine::HttpResponse r) { done.set_value(std::move(r)); });
        return answer.get();
    }

    // The object name has to fit into a single path segment, so it is encoded as a whole, with the
    // slashes of its folders.
    std::string ObjectUrl(const std::string& object) const {
        return config_.storageBase + "/v0/b/" + engine::PercentEncode(config_.bucket) + "/o/" +
               engine::PercentEncode(object);
    }

    // The stored object's MD5 as the cloud reports it; empty with a reason on failure.
    std::string Upload(const std::string& object, const std::string& bytes, std::string* error) {
        engine::HttpRequest request;
        request.method = "POST";
        request.url = config_.storageBase + "/v0/b/" + engine::PercentEncode(config_.bucket) +
                      "/o?uploadType=media&name=" + engine::PercentEncode(object);
        request.headers.emplace_back("Content-Type", ContentType(object));
        request.body = bytes;
        const engine::HttpResponse r = Send(std::move(request));
        if (!r.ok()) {
            *error = Why(r);
            return {};
        }
        auto meta = engine::ParseJson(r.body);
        // An answer without an MD5 counts as a failure even with a success status, since the
        // caller could not check what was stored.
        if (!meta || !meta->is_object() || !meta->contains("md5Hash") || !(*meta)["md5Hash"].is_string()) {
            *error = "the cloud's answer names no MD5";
            return {};
        }
        return (*meta)["md5Hash"].get<std::string>();
    }

    // The object's bytes; nullopt when it does not exist (empty error) or cannot be read (error set).
    std::optional<std::string> Download(const std::string& object, std::string* error) {
        // Takes two requests: the first reads the object's metadata for a download token, the
        // second fetches the bytes with it. The caller tells "does not exist" from "failed" by the
        // error text alone, so error must be empty on entry.
        engine::HttpRequest meta;
        meta.url = ObjectUrl(object);
        const engine::HttpResponse m = Send(meta);
        if (m.status == 404) return std::nullopt;
        if (!m.ok()) {
            *error = Why(m);
            return std::nullopt;
        }
        auto parsed = engine::ParseJson(m.body);
        std::string token;
        if (parsed && parsed->is_object() && parsed->contains("downloadTokens") &&
            (*parsed)["downloadTokens"].is_string())
            token = (*parsed)["downloadTokens"].get<std::string>();
        // The field can hold several tokens separated by commas; "a,b" gives "a". Without a comma,
        // find returns npos and the whole string is kept.
        token = token.substr(0, token.find(','));
        engine::HttpRequest get;
        get.url = ObjectUrl(object) + "?alt=media&token=" + engine::PercentEncode(token);
        const engine::HttpResponse r = Send(get);
        if (!r.ok()) {
            *error = Why(r);
            return std::nullopt;
        }
        return r.body;
    }

    // PATCH changes only the children named in value, so the versions of markers outside this
    // folder stay as they are in the cloud; a PUT would replace the whole node.
    bool PatchDatabase(const std::string& path, const Json& value, std::string* error) {
        engine::HttpRequest request;
        request.method = "PATCH";
        request.url = config_.databaseBase + "/" + path + ".json";
        if (!config_.databaseNamespace.empty())
            request.url += "?ns=" + engine::PercentEncode(config_.databaseNamespace);
        // The separator depends on whether a namespace came first: "?ns=x&auth=t" with one,
        // "?auth=t" without.
        if (!token_.empty())
            request.url +=
                (config_.databaseNamespace.empty() ? "?auth=" : "&auth=") + engine::PercentEncode(token_);
        request.headers.emplace_back("Content-Type", "application/json");
        request.body = value.dump();
        const engine::HttpResponse r = Send(std::move(request));
        if (!r.ok()) *error = Why(r);
        return r.ok();
    }

private:
    static std::string Why(const engine::HttpResponse& r) {
        // Status 0 means that no HTTP answer came back, so the transport's own message is the
        // reason. For real answers the body is cut to 200 characters to keep the error readable.
        if (r.status == 0) return r.errorMessage.empty() ? "no answer" : r.errorMessage;
        std::string body = r.body.substr(0, 200);
        return "HTTP " + std::to_string(r.status) + (body.empty() ? "" : ": " + body);
    }

    sdk::cloud::CloudConfig config_;
    std::string key_, token_;
    engine::HttpTransport transport_;
};

void Progress(std::size_t done, std::size_t total, const std::string& what) {
    // done must not exceed total, or 20 - filled would wrap around as an unsigned number. For 3 of
    // 8, 60 / 8 gives 7 marks and 13 blanks; a total of 0 shows a full bar.
    const std::size_t filled = total ? 20 * done / total : 20;
    std::fprintf(stderr, "[%s%s] %zu/%zu %s\n", std::string(filled, '#').c_str(),
                 std::string(20 - filled, ' ').c_str(), done, total, what.c_str());
}

}  // namespace

CLI::App* AddPublishCommand(CLI::App& app, PublishOptions& options) {
    CLI::App* publish = app.add_subcommand("publish", "Upload what pack wrote to a real or emulated cloud");
    publish->add_option("dir", options.dir, "The folder pack wrote")->required();
    publish->add_option("--cloud", options.cloud, "The cloud's config file (see the guide's --cloud)")
        ->required();
    publish->add_option("--staff-key-file", options.staffKeyFile, "A file holding the emulator's admin key");
    publish->add_option("--staff-token-file", options.staffTokenFile,
                        "A file holding a staff member's ID token");
    return publish;
}

int RunPublish(const PublishOptions& options) {
    auto fail = [](const std::string& reason) {
        std::cerr << "vellora-content publish: " << reason << "\n";
        return 1;
    };
    std::string error;
    auto config = sdk::cloud::CloudConfig::LoadFile(options.cloud, &error);
    if (!config) return fail(error);
    // The two tests are equal when both options are missing and when both are given, so exactly
    // one file gets past this line.
    if (options.staffKeyFile.empty() == options.staffTokenFile.empty())
        return fail("give the staff's rights: --staff-key-file or --staff-token-file (one of them)");
    const auto secret =
        engine::ReadFileBytes(options.staffKeyFile.empty() ? options.staffTokenFile : options.staffKeyFile);
    if (!secret || Trimmed(*secret).empty()) return fail("cannot read the staff's key or token file");
    Publisher cloud(*config, options.staffKeyFile.empty() ? "" : Trimmed(*secret),
                    options.staffTokenFile.empty() ? "" : Trimmed(*secret));

    const fs::path dir(options.dir);
    const auto manifestText = engine::ReadFileBytes(dir / "pack.json");
    auto manifest = manifestText ? engine::ParseJson(*manifestText) : std::nullopt;
    if (!manifest || !manifest->contains("markers") || !(*manifest)["markers"].is_array())
        return fail((dir / "pack.json").string() + " is missing or not what pack writes");
    // The folder is looked up by the bucket in the cloud's config, so pack must have been run with
    // the same --bucket; otherwise the first object cannot be read and the run stops there.
    const fs::path storage = dir / "storage" / config->bucket;

    // Bundles and marker images first, transform documents next.
    std::vector<std::string> first, next;
    Json targets = Json::array();
    Json versions = Json::object();
    for (const Json& marker : (*manifest)["markers"]) {
        // rfind with position 0 tests for a prefix only, so "TransformData/" further along in a
        // path does not count.
        for (const Json& object : marker.value("objects", Json::array())) {
            const std::string path = object.get<std::string>();
            (path.rfind("TransformData/", 0) == 0 ? next : first).push_back(path);
        }
        targets.push_back(marker["target"]);
        versions[marker.value("name", "")] = marker.value("markerVersion", 1);
    }
    std::vector<std::string> order = first;
    order.insert(order.end(), next.begin(), next.end());
    // The two extra steps are the image target list and the marker versions. Two markers packed
    // for one platform have three objects each, which makes 6 + 2 = 8 steps.
    const std::size_t total = order.size() + 2;

    const fs::path statePath = dir / "publish-state.json";
    // Maps each object path to the MD5 the cloud confirmed for it. An absent or unreadable state
    // file means that everything is sent.
    Json state = Json{{"uploaded", Json::object()}};
    if (auto text = engine::ReadFileBytes(statePath)) {
        if (auto parsed = engine::ParseJson(*text); parsed && parsed->contains("uploaded")) state = *parsed;
    }
    // from is the first index still to be sent: the current object when its upload failed, the
    // next one when it is already stored. The list and the versions are always added because they
    // come after all objects.
    auto notUploaded = [&](std::size_t from) {
        std::string list;
        for (std::size_t i = from; i < order.size(); ++i) list += "\n  not uploaded: " + order[i];
        list += "\n  not uploaded: " + std::string(Constants::GFirebase::Storage_ImageTargetList) +
                " (the packed entries)\n  not uploaded: markerData/markerList (the marker versions)";
        return list;
    };
    std::size_t skipped = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::string& object = order[i];
        const auto bytes = engine::ReadFileBytes(storage / object);
        if (!bytes) return fail("cannot read " + (storage / object).string() + notUploaded(i));
        const std::string md5 = Md5Base64(*bytes);
        // The bytes are hashed afresh on each run, so a marker that was packed again with other
        // content no longer matches its record and is uploaded.
        if (state["uploaded"].value(object, "") == md5) {
            ++skipped;
            Progress(i + 1, total, object + " (already uploaded)");
            continue;
        }
        const std::string stored = cloud.Upload(object, *bytes, &error);
        if (stored.empty()) return fail(object + ": " + error + notUploaded(i));
        if (stored != md5)
            return fail(object + ": the cloud stored other bytes (MD5 " + stored + ")" + notUploaded(i));
        // Saved after every object rather than at the end, so an interruption costs at most the
        // upload in progress. An object whose MD5 did not match never reaches this line and is
        // sent again next time.
        state["uploaded"][object] = md5;
        if (!engine::WriteFileAtomically(statePath, state.dump(2) + "\n", &error))
            return fail(error + notUploaded(i + 1));
        Progress(i + 1, total, object);
    }

    // The cloud's image target list with the packed entries in place of any of the same name.
    const std::string listObject = Constants::GFirebase::Storage_ImageTargetList;
    auto current = cloud.Download(listObject, &error);
    // No list and no error means that the cloud has none yet, and the merge starts from an empty
    // one.
    if (!current && !error.empty()) return fail(listObject + ": " + error + notUploaded(order.size()));
    Json list = Json{{"targets", Json::array()}};
    if (current) {
        auto parsed = engine::ParseJson(*current);
        if (!parsed || !parsed->contains("targets") || !(*parsed)["targets"].is_array())
            return fail(listObject + " in the cloud is not an image target list; nothing of it was changed" +
                        notUploaded(order.size()));
        // The whole document is taken over, so any fields beside "targets" survive the round trip.
        list = *parsed;
    }
    Json merged = Json::array();
    for (const Json& t : list["targets"]) {
        bool replaced = false;
        // The differing defaults keep two entries without a name from matching each other.
        // Replaced entries move to the end: a cloud list of m-hd-1, m-hd-2, m-hd-3 with a packed
        // m-hd-2 becomes m-hd-1, m-hd-3, m-hd-2.
        for (const Json& mine : targets)
            replaced = replaced || (t.is_object() && t.value("name", "") == mine.value("name", "-"));
        if (!replaced) merged.push_back(t);
    }
    for (const Json& mine : targets) merged.push_back(mine);
    list["targets"] = merged;
    const std::string listBytes = list.dump(2) + "\n";
    // The list is not entered in the state file: it is rebuilt from the cloud's current copy and
    // sent on every run, even if all objects were skipped.
    const std::string stored = cloud.Upload(listObject, listBytes, &error);
    if (stored.empty() || stored != Md5Base64(listBytes))
        return fail(listObject + ": " + (stored.empty() ? error : "the cloud stored other bytes") +
                    notUploaded(order.size()));
    Progress(order.size() + 1, total, listObject);

    // Comes last so that a version is announced only once the marker's files and its list entry
    // are in place. If it fails, a repeated run skips the recorded objects and soon gets back
    // here.
    if (!cloud.PatchDatabase("markerData/markerList", versions, &error))
        return fail("markerData/markerList: " + error +
                    "\n  not uploaded: markerData/markerList (the marker versions)");
    Progress(total, total, "markerData/markerList");
    std::printf(
        "vellora-content publish: %zu markers, %zu objects uploaded (%zu already there), the image target "
        "list (%zu entries) and the marker versions\n",
        targets.size(), order.size() - skipped, skipped, merged.size());
    return 0;
}

}  // namespace vellora::content
