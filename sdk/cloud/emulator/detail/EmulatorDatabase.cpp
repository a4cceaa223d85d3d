// Index: array reads, loading, key and path checks, normalizing written data, tree get/set/update, push ids,
// HTTP handling.

#include "sdk/cloud/emulator/detail/EmulatorDatabase.h"

#include "sdk/cloud/emulator/detail/Codec.h"
#include "sdk/cloud/emulator/detail/Crypto.h"

#include <algorithm>
#include <charconv>

namespace sdk::cloud::emulator_detail {
namespace {

using nlohmann::json;

// Counted in bytes of UTF-8, so a key of 256 three-byte characters just fits.
constexpr size_t kMaxKeyBytes = 768;
// Path segments and nested data share this budget: a plain value may sit at a path of 32 keys,
// while {"a":1} written there would put its child at depth 33 and is refused by Normalize.
constexpr int kMaxDepth = 32;  // the service's limit on path plus data depth

HttpReply Error(int status, std::string text) {
    return HttpReply::Json(status, {{"error", std::move(text)}});
}

// Accepts only the spelling std::to_string would give, because Denormalize looks children up by
// that spelling: "7" is an index, "07" and "-7" are not. The nine-digit cap keeps the value below
// one billion, so neither the parse nor the later doubling arithmetic can overflow.
std::optional<uint64_t> ArrayIndex(const std::string& key) {
    if (key.empty() || key.size() > 9 || (key.size() > 1 && key[0] == '0')) return std::nullopt;
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), value);
    // from_chars stops at the first non-digit without an error, so the end pointer must be
    // compared too; otherwise "12ab" would count as 12.
    if (ec != std::errc() || end != key.data() + key.size()) return std::nullopt;
    return value;
}

// Objects whose keys are all small integers, more than half of them present, read back as arrays.
json Denormalize(const json& value) {
    if (!value.is_object()) return value;
    uint64_t maxIndex = 0;
    bool allIndices = !value.empty();
    for (const auto& [key, child] : value.items()) {
        const auto index = ArrayIndex(key);
        if (!index) {
            allIndices = false;
            break;
        }
        maxIndex = std::max(maxIndex, *index);
    }
    // The bound also limits the array to twice the number of children. Keys 0 and 3 give 3 < 4 and
    // read back as four slots with nulls at 1 and 2; keys 0 and 4 give 4 < 4, which fails, so they
    // stay an object. A lone key "999999999" therefore cannot trigger a huge allocation.
    if (allIndices && maxIndex < 2 * value.size()) {
        json array = json::array();
        for (uint64_t i = 0; i <= maxIndex; ++i) {
            const auto it = value.find(std::to_string(i));
            array.push_back(it == value.end() ? json() : Denormalize(*it));
        }
        return array;
    }
    // The object itself keeps its keys, but its children are still converted, since an array may
    // sit at any level below.
    json object = json::object();
    for (const auto& [key, child] : value.items()) object[key] = Denormalize(child);
    return object;
}

// Replaces each child by true, scalars included, so a caller learns the keys without the data
// under them. A node that is itself a scalar is returned whole.
json Shallow(const json& value) {
    if (!value.is_object()) return value;
    json out = json::object();
    for (const auto& [key, child] : value.items()) out[key] = true;
    return out;
}

bool Allowed(bool admin, bool signedIn, bool needSignIn) {
    return admin || signedIn || !needSignIn;
}

}  // namespace

EmulatorDatabase::EmulatorDatabase(const EmulatorStore& store, std::vector<std::string> namespaces,
                                   Clock clock)
    : store_(store), namespaces_(std::move(namespaces)), clock_(std::move(clock)) {}

// A missing file leaves the loaded value null, which normalizes to an empty database and counts as
// success. An unreadable file is reported like a malformed one. The current tree is replaced only
// after both parsing and normalizing succeed.
bool EmulatorDatabase::Load(std::string* error) {
    std::error_code ec;
    json loaded;
    if (std::filesystem::exists(store_.DatabaseFile(), ec)) {
        const auto text = EmulatorStore::ReadFile(store_.DatabaseFile());
        loaded = text ? ParseOutsideJson(*text) : json(json::value_t::discarded);
        if (loaded.is_discarded()) {
            if (error) *error = store_.DatabaseFile().string() + " is not valid JSON";
            return false;
        }
    }
    std::string reason;
    // Running the file through the same rules as a written value gives the tree its stored form
    // even if the file holds arrays, nulls or empty objects. It starts at depth 0 because the file
    // is the root.
    auto normalized = Normalize(loaded, 0, &reason);
    if (!normalized) {
        if (error) *error = store_.DatabaseFile().string() + ": " + reason;
        return false;
    }
    std::lock_guard lock(mutex_);
    root_ = std::move(*normalized);
    return true;
}

// The rule for one path segment or object key, shared by both path parsers and Normalize. The
// error pointer may be null, in which case just the verdict is returned.
bool EmulatorDatabase::IsValidKey(std::string_view key, std::string* error) {
    const auto fail = [&](std::string reason) {
        if (error) *error = std::move(reason);
        return false;
    };
    if (key.empty()) return fail("empty key");
    if (key.size() > kMaxKeyBytes) return fail("key longer than 768 bytes");
    if (!IsValidUtf8(key)) return fail("key is not valid UTF-8");
    if (HasControlChars(key)) return fail("key holds control characters");
    // Refusing the slash keeps a key from being confused with a path, and refusing the dot means a
    // ".sv" marker cannot end up as a stored key.
    if (key.find_first_of(".$#[]/") != std::string_view::npos) {
        return fail("key holds one of . $ # [ ] /");
    }
    return true;
}

// Splits on slashes without percent-decoding, for the keys of an update. Empty segments are
// skipped, so "/a//b/" gives a, b, and "" or "/" gives an empty path, which the caller has to
// handle.
std::optional<EmulatorDatabase::Path> EmulatorDatabase::ParsePlainPath(std::string_view path,
                                                                       std::string* error) {
    Path out;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view segment = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (segment.empty()) continue;
        if (!IsValidKey(segment, error)) return std::nullopt;
        out.emplace_back(segment);
    }
    if (out.size() > size_t(kMaxDepth)) {
        if (error) *error = "path deeper than 32 levels";
        return std::nullopt;
    }
    return out;
}

// Turns a request path into keys: "/rooms/a%20b.json" gives rooms and "a b", while "/.json" gives
// the empty path, meaning the root.
std::optional<EmulatorDatabase::Path> EmulatorDatabase::ParseUrlPath(std::string_view rawPath,
                                                                     std::string* error) {
    constexpr std::string_view kSuffix = ".json";
    if (rawPath.size() < kSuffix.size() || rawPath.substr(rawPath.size() - kSuffix.size()) != kSuffix) {
        if (error) *error = "database paths end in .json";
        return std::nullopt;
    }
    rawPath.remove_suffix(kSuffix.size());
    Path out;
    while (!rawPath.empty()) {
        const size_t slash = rawPath.find('/');
        const std::string_view segment = rawPath.substr(0, slash);
        rawPath = slash == std::string_view::npos ? std::string_view{} : rawPath.substr(slash + 1);
        if (segment.empty()) continue;
        // Decoding comes after splitting, so an encoded slash (%2F) stays inside its segment and
        // is then refused by IsValidKey instead of silently adding a level.
        auto decoded = PercentDecode(segment);
        if (!decoded) {
            if (error) *error = "malformed percent-encoding";
            return std::nullopt;
        }
        if (!IsValidKey(*decoded, error)) return std::nullopt;
        out.push_back(std::move(*decoded));
    }
    if (out.size() > size_t(kMaxDepth)) {
        if (error) *error = "path deeper than 32 levels";
        return std::nullopt;
    }
    return out;
}

// Brings a value into stored form: arrays become objects keyed by index, and nulls and empty
// containers vanish, so ["a",null,"b"] is kept as {"0":"a","2":"b"}. The depth argument is the
// number of keys above the value. It reads no tree state, so callers run it before taking the
// lock. Normalizing a result again leaves it unchanged.
std::optional<json> EmulatorDatabase::Normalize(const json& value, int depth, std::string* error) const {
    if (depth > kMaxDepth) {
        if (error) *error = "data nested deeper than 32 levels";
        return std::nullopt;
    }
    if (value.is_array()) {
        json object = json::object();
        for (size_t i = 0; i < value.size(); ++i) {
            auto child = Normalize(value[i], depth + 1, error);
            if (!child) return std::nullopt;
            if (!child->is_null()) object[std::to_string(i)] = std::move(*child);
        }
        // A container whose children all vanished becomes null itself, which lets its parent drop
        // it in turn; {"a":{"b":null}} collapses to null.
        return object.empty() ? json() : object;
    }
    if (value.is_object()) {
        // The one server value clients use: the server's time in milliseconds.
        if (value.size() == 1 && value.contains(".sv")) {
            // The marker is replaced by a number here, so what is stored and sent back is a plain
            // timestamp.
            if (value[".sv"] == "timestamp") return json(MillisSinceEpoch(clock_()));
            if (error) *error = "unsupported server value";
            return std::nullopt;
        }
        json object = json::object();
        for (const auto& [key, child] : value.items()) {
            std::string reason;
            if (!IsValidKey(key, &reason)) {
                if (error) *error = "invalid key \"" + key.substr(0, 64) + "\": " + reason;
                return std::nullopt;
            }
            auto normalized = Normalize(child, depth + 1, error);
            if (!normalized) return std::nullopt;
            if (!normalized->is_null()) object[key] = std::move(*normalized);
        }
        return object.empty() ? json() : object;
    }
    if (value.is_discarded()) {
        if (error) *error = "not a JSON value";
        return std::nullopt;
    }
    // Serializing invalid UTF-8 makes the JSON library throw by default, so such strings are
    // stopped before they reach the tree that PersistLocked dumps.
    if (value.is_string() && !IsValidUtf8(value.get_ref<const std::string&>())) {
        if (error) *error = "a string is not valid UTF-8";
        return std::nullopt;
    }
    return value;
}

json EmulatorDatabase::Present(const json& stored) {
    return Denormalize(stored);
}

// Returns a copy made under the lock, so the caller can use it while writers carry on. A path that
// runs through a scalar or a missing key reads as null, the same as a deleted node.
json EmulatorDatabase::Get(const Path& path) const {
    std::lock_guard lock(mutex_);
    const json* node = &root_;
    for (const std::string& key : path) {
        if (!node->is_object()) return json();
        const auto it = node->find(key);
        if (it == node->end()) return json();
        node = &*it;
    }
    return *node;
}

// Expects mutex_ to be held and the value to be normalized already. Null means removal, and the
// empty path replaces the whole tree. It changes memory only; callers persist afterwards.
void EmulatorDatabase::SetLocked(const Path& path, json value) {
    if (path.empty()) {
        root_ = std::move(value);
        return;
    }
    if (value.is_null()) {
        // Remove the leaf, then every ancestor the removal left empty.
        std::vector<json*> chain{&root_};
        for (size_t i = 0; i + 1 < path.size(); ++i) {
            json* node = chain.back();
            if (!node->is_object()) return;
            const auto it = node->find(path[i]);
            if (it == node->end()) return;
            chain.push_back(&*it);
        }
        if (!chain.back()->is_object()) return;
        chain.back()->erase(path.back());
        // chain[i] is the child of chain[i-1] under path[i-1], so walking backwards erases each
        // emptied node from its parent. With {"a":{"b":1}}, removing a/b empties a, which is
        // erased from the root, and the root then becomes null. The walk stops at the first
        // ancestor that still has children.
        for (size_t i = chain.size() - 1; i > 0 && chain[i]->empty(); --i) chain[i - 1]->erase(path[i - 1]);
        if (root_.is_object() && root_.empty()) root_ = json();
        return;
    }
    json* node = &root_;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        // Writing below a scalar discards the scalar: with a = 5, setting a/b leaves a =
        // {"b":...}. Missing keys are inserted as null by the lookup below and turned into objects
        // on the next pass.
        if (!node->is_object()) *node = json::object();
        node = &(*node)[path[i]];
    }
    if (!node->is_object()) *node = json::object();
    (*node)[path.back()] = std::move(value);
}

// Writes the entire tree, whatever the size of the change. The caller holds mutex_ so the tree
// cannot change while it is being dumped.
bool EmulatorDatabase::PersistLocked(std::string* error) const {
    return store_.WriteAtomic(store_.DatabaseFile(), root_.dump(2) + "\n", error);
}

bool EmulatorDatabase::Set(const Path& path, const json& value, std::string* error) {
    auto normalized = Normalize(value, int(path.size()), error);
    if (!normalized) return false;
    std::lock_guard lock(mutex_);
    // This copy is the rollback if the file cannot be written. Because the lock spans the change,
    // the write and any restore, readers do not see a value that was later undone.
    json before = root_;
    SetLocked(path, std::move(*normalized));
    if (!PersistLocked(error)) {
        root_ = std::move(before);
        return false;
    }
    return true;
}

bool EmulatorDatabase::Update(const Path& path, const json& children, std::string* error, bool* notStored) {
    if (!children.is_object()) {
        if (error) *error = "an update is a JSON object of children";
        return false;
    }
    // Keys may be deeper paths ("a/b"), each segment checked like any key.
    std::vector<std::pair<Path, json>> writes;
    for (const auto& [key, child] : children.items()) {
        auto relative = ParsePlainPath(key, error);
        if (!relative) return false;
        if (relative->empty()) {
            if (error) *error = "an update key names no child";
            return false;
        }
        Path full = path;
        full.insert(full.end(), relative->begin(), relative->end());
        auto normalized = Normalize(child, int(full.size()), error);
        if (!normalized) return false;
        writes.emplace_back(std::move(full), std::move(*normalized));
    }
    std::lock_guard lock(mutex_);
    json before = root_;
    for (auto& [full, value] : writes) SetLocked(full, std::move(value));
    if (!PersistLocked(error)) {
        root_ = std::move(before);
        if (notStored) *notStored = true;
        return false;
    }
    return true;
}

std::string EmulatorDatabase::NextPushId() {
    // Time-ordered like the service's push ids: 8 characters of milliseconds, 12 of randomness that counts
    // up within one millisecond so ids made together still sort in order.
    static constexpr std::string_view kAlphabet =
        "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
    std::lock_guard lock(pushMutex_);
    int64_t now = MillisSinceEpoch(clock_());
    // The length test forces a fresh draw while no twelve-character suffix exists yet, whatever
    // millisecond is recorded.
    if (now == lastPushMillis_ && lastPushRandom_.size() == 12) {
        // Adds one to the suffix as a base-64 number, from the right. A last character z wraps to
        // - and carries left, so a suffix ending in "0z" becomes one ending in "1-".
        for (int i = 11; i >= 0; --i) {
            const size_t digit = kAlphabet.find(lastPushRandom_[size_t(i)]);
            if (digit + 1 < kAlphabet.size()) {
                lastPushRandom_[size_t(i)] = kAlphabet[digit + 1];
                break;
            }
            lastPushRandom_[size_t(i)] = kAlphabet[0];
        }
    } else {
        lastPushMillis_ = now;
        lastPushRandom_.clear();
        // 256 is a multiple of 64, so the remainder favours no character. The cast matters because
        // a plain char may be negative.
        for (char byte : RandomBytes(12)) lastPushRandom_ += kAlphabet[uint8_t(byte) % 64];
    }
    // Writes the milliseconds as eight base-64 digits, lowest on the right, padded with -, the
    // zero digit; 65 would give "------00". The alphabet is in ASCII order, so comparing ids as
    // text compares their times.
    std::string id(8, '-');
    for (int i = 7; i >= 0; --i) {
        id[size_t(i)] = kAlphabet[size_t(now % 64)];
        now /= 64;
    }
    return id + lastPushRandom_;
}

HttpReply EmulatorDatabase::Handle(const HttpRequest& request, const Caller& caller,
                                   const AccessRules& rules) {
    const std::string ns = request.Query("ns");
    if (!namespaces_.empty() && !ns.empty() &&
        std::find(namespaces_.begin(), namespaces_.end(), ns) == namespaces_.end()) {
        return Error(404,
                     "Firebase error. Please ensure that you have the URL of your Firebase Realtime "
                     "Database instance configured correctly.");
    }
    std::string reason;
    const auto path = ParseUrlPath(request.rawPath, &reason);
    if (!path) return Error(400, "Invalid path: " + reason);

    if (caller.token == Caller::Token::Expired) return Error(401, "Auth token is expired");
    if (caller.token == Caller::Token::Invalid) return Error(401, "Could not parse auth token.");

    const bool silent = request.Query("print") == "silent";
    const auto answer = [&](json value) {
        if (silent) {
            HttpReply reply;
            reply.status = 204;
            return reply;
        }
        return HttpReply::Json(200, value);
    };

    if (request.method == "GET") {
        if (!Allowed(caller.admin, caller.signedIn(), rules.requireSignedInUser)) {
            return Error(401, "Permission denied");
        }
        const json node = Get(*path);
        return answer(request.Query("shallow") == "true" ? Shallow(node) : Denormalize(node));
    }

    const bool mayWrite = rules.databaseWritesNeedAdminKey
                              ? caller.admin
                              : Allowed(caller.admin, caller.signedIn(), rules.requireSignedInUser);
    if (request.method != "PUT" && request.method != "PATCH" && request.method != "POST" &&
        request.method != "DELETE") {
        return Error(405, "Method not allowed");
    }
    if (!mayWrite) return Error(401, "Permission denied");

    if (request.method == "DELETE") {
        if (!Set(*path, json(), &reason)) return Error(500, "Could not write: " + reason);
        return answer(json());
    }

    const json body = ParseOutsideJson(request.body);
    if (body.is_discarded()) return Error(400, "Invalid data; couldn't parse JSON object, array, or value.");

    if (request.method == "PUT") {
        auto normalized = Normalize(body, int(path->size()), &reason);
        if (!normalized) return Error(400, "Invalid data; " + reason);
        if (!Set(*path, *normalized, &reason)) return Error(500, "Could not write: " + reason);
        return answer(Denormalize(*normalized));
    }
    if (request.method == "PATCH") {
        if (!body.is_object()) return Error(400, "Invalid data; a PATCH body is a JSON object of children.");
        // A write the disk refused is the server's trouble: a client must not take it as its own fault.
        bool notStored = false;
        if (!Update(*path, body, &reason, &notStored)) {
            return notStored ? Error(500, "Could not write: " + reason)
                             : Error(400, "Invalid data; " + reason);
        }
        return answer(body);
    }
    // POST appends a child under a new time-ordered key.
    Path child = *path;
    child.push_back(NextPushId());
    auto normalized = Normalize(body, int(child.size()), &reason);
    if (!normalized) return Error(400, "Invalid data; " + reason);
    if (!Set(child, *normalized, &reason)) return Error(500, "Could not write: " + reason);
    return answer(json{{"name", child.back()}});
}

}  // namespace sdk::cloud::emulator_detail
