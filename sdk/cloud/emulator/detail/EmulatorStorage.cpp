// Index: error bodies and rules, names and paths, metadata records, Put/Read/Delete, HTTP routing,
// downloads, uploads (multipart, raw, resumable start), resumable sessions.

#include "sdk/cloud/emulator/detail/EmulatorStorage.h"

#include "sdk/cloud/emulator/detail/Codec.h"
#include "sdk/cloud/emulator/detail/Crypto.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace sdk::cloud::emulator_detail {
namespace fs = std::filesystem;
namespace {

using nlohmann::json;

// Counted in bytes, not characters: 600 two-byte UTF-8 letters make 1200 bytes and are refused.
// The error text in IsValidObjectName spells the number out, so change both together.
constexpr size_t kMaxObjectNameBytes = 1024;
// Each segment is a file or folder name on disk, with room for the temporary names beside it.
constexpr size_t kMaxSegmentBytes = 200;
// Text because it is only ever sent as a header value when a resumable upload starts. Later chunks
// are checked for their offset, not for a multiple of this size.
constexpr std::string_view kUploadGranularity = "262144";

// The one status fills both the HTTP reply and the "code" in its body, so the two cannot disagree.
HttpReply StorageError(int status, std::string message) {
    return HttpReply::Json(status, {{"error", {{"code", status}, {"message", std::move(message)}}}});
}

// Has a "status" member that StorageError's bodies lack. Delete answers only true or false, so a
// failed removal ends here as well as a missing object.
HttpReply NotFound() {
    return HttpReply::Json(
        404, {{"error",
               {{"code", 404}, {"message", "Not Found.  Could not get object"}, {"status", "GET_OBJECT"}}}});
}

// For callers the rules refuse and for download links with a wrong token. A sign-in token that is
// itself bad gets Unauthenticated instead.
HttpReply PermissionDenied() {
    return StorageError(403, "Permission denied.");
}

// Used when the caller's token is Invalid or Expired. The full stop is added here, so tokenProblem
// should come without one.
HttpReply Unauthenticated(const Caller& caller) {
    return StorageError(401, "Unauthenticated: " + caller.tokenProblem + ".");
}

// Looks at the last extension only, in lower case: "scan.PNG" gives image/png, while "a.tar.gz"
// looks up ".gz" and falls back to application/octet-stream, as does a name with no extension. It
// is the last resort, after the client's type and the stored one.
std::string GuessContentType(const std::string& name) {
    std::string extension = fs::path(name).extension().string();
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // the bytes of a non-ASCII name can be as plain char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    static const std::map<std::string, std::string> kTypes{
        {".json", "application/json"},
        {".csv", "text/csv"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".png", "image/png"},
        {".txt", "text/plain"},
        {".glb", "application/octet-stream"},
        {".assetbundle", "application/octet-stream"},
    };
    const auto it = kTypes.find(extension);
    return it == kTypes.end() ? "application/octet-stream" : it->second;
}

// One integer that JSON stores exactly, so a file's stamp can be compared for equality after a
// round trip through the metadata file. 1 s and 500000000 ns give 1500000000.
int64_t MtimeNanos(const struct stat& st) {
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The cast drops whatever is finer than the system clock's tick. Stamps are therefore compared as
// raw nanoseconds, and this result serves only for dates and generations.
std::chrono::system_clock::time_point FromNanos(int64_t nanos) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(nanos)));
}

// Erases from a copy, since the cached record is shared and still needs "_file" to be matched
// against the disk. Records pass through here before they reach a client.
json PublicMetadata(const json& record) {
    json out = record;
    out.erase("_file");
    return out;
}

// Walks a comma-separated list: for "a1,b2" it compares "a1", moves start to 3 and compares "b2".
// Empty pieces are skipped, so an object without tokens matches nothing, not even an empty wanted
// token.
bool HasToken(const std::string& tokens, std::string_view wanted) {
    bool found = false;
    size_t start = 0;
    // With "a," the second round begins at 2, equal to the size. That is still a legal start for
    // substr, which yields an empty piece, and the break below then ends the loop.
    while (start <= tokens.size()) {
        const size_t comma = tokens.find(',', start);
        const std::string_view token = std::string_view(tokens).substr(
            start, comma == std::string::npos ? std::string::npos : comma - start);
        // Check them all so the time taken does not tell which one came close.
        if (!token.empty() && ConstantTimeEquals(token, wanted)) found = true;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return found;
}

// "Upload, finalize" becomes "upload" and "finalize". Callers can compare against lower-case
// literals, and a header holding only commas and spaces gives an empty vector, the same as a
// missing one.
std::vector<std::string> SplitCommands(std::string_view header) {
    std::vector<std::string> out;
    while (!header.empty()) {
        const size_t comma = header.find(',');
        std::string_view item = header.substr(0, comma);
        // The header moves past this item before the item is trimmed; both are views of the same
        // text, so shortening one leaves the other intact. Without a comma the header becomes
        // empty and the loop ends.
        header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        std::string lowered(item);
        std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (!lowered.empty()) out.push_back(std::move(lowered));
    }
    return out;
}

// Exact and case-sensitive: commands were lowered by SplitCommands beforehand, while user ids are
// compared as they stand.
bool Contains(const std::vector<std::string>& items, std::string_view item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

// Decides uploads and deletions alike. Admins pass at once; others must clear the sign-in rule,
// the staff rule and a prefix, in that order. With staff "u1" and prefix "photos/", u1 may write
// "photos/a.png" but not "docs/a.txt", and u2 may write neither. Without any writable prefix only
// admins write.
bool MayWrite(const Caller& caller, const AccessRules& rules, const std::string& name) {
    if (caller.admin) return true;
    if (rules.requireSignedInUser && !caller.signedIn()) return false;
    // A filled staff list turns the restriction on even when the flag is off. The flag with an
    // empty list leaves writing to admins alone.
    const bool staffOnly = rules.storageWritesOnlyByStaff || !rules.staffUserIds.empty();
    if (staffOnly && (!caller.signedIn() || !Contains(rules.staffUserIds, caller.uid))) {
        return false;
    }
    // Empty prefixes are skipped because each name starts with the empty string, so one blank
    // entry would open the whole bucket. The match is on plain text: "photos" also covers
    // "photos2/x", which a trailing slash avoids.
    return std::any_of(
        rules.writableStoragePrefixes.begin(), rules.writableStoragePrefixes.end(),
        [&](const std::string& prefix) { return !prefix.empty() && name.starts_with(prefix); });
}

// The object's name plays no part: a caller may read either all objects or none, apart from
// download links, which Download checks by their own token.
bool MayRead(const Caller& caller, const AccessRules& rules) {
    return caller.admin || caller.signedIn() || !rules.requireSignedInUser;
}

// Empty text means no metadata was given and counts as an empty object. Valid JSON of another
// kind, such as [] or 3, is refused, because the value() calls made on the result later throw on
// anything but an object.
std::optional<json> ParseMetadataJson(std::string_view text) {
    if (text.empty()) return json::object();
    json value = ParseOutsideJson(text);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

// A missing member and one of another type both read as "", which callers take as absent. A
// generation stored as a JSON number would thus be ignored, so records must keep it as a string.
std::string StringField(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The stored metadata of one object, in the service's member order; "_file" is our own stamp of the
// object file it describes.
json MetadataRecord(const std::string& name, const std::string& bucket, int64_t generation,
                    const std::string& contentType, const std::string& when, int64_t size,
                    const std::string& md5Hash, const std::string& tokens, json fileStamp) {
    // Generation and size are written as decimal strings, the form in which the generation is read
    // back. The etag mixes the generation into the hash, so uploading the same bytes again still
    // changes it. Custom metadata is not set here; callers add a "metadata" member when there is
    // some.
    return json{{"name", name},
                {"bucket", bucket},
                {"generation", std::to_string(generation)},
                {"metageneration", "1"},
                {"contentType", contentType},
                {"timeCreated", when},
                {"updated", when},
                {"storageClass", "STANDARD"},
                {"size", std::to_string(size)},
                {"md5Hash", md5Hash},
                {"contentEncoding", "identity"},
                {"contentDisposition",
                 "inline; filename*=utf-8''" + PercentEncode(fs::path(name).filename().string())},
                {"etag", Base64Encode(Md5(std::to_string(generation) + md5Hash))},
                {"downloadTokens", tokens},
                {"_file", std::move(fileStamp)}};
}

// One resolution beneath `dir` that refuses symlinks and escapes; where the kernel lacks openat2 (or a
// sandbox forbids it), the same walk one component at a time with O_NOFOLLOW.
int OpenBeneath(int dir, const std::string& relative) {
    // Zeroed because the kernel rejects a call whose mode is not zero when no file is being
    // created.
    open_how how{};
    how.flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW;
    // O_NOFOLLOW covers only the last component; these flags cover the whole path. A step out of
    // the folder fails with EXDEV and a link on the way with ELOOP, the two errors Download turns
    // into a 400.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, dir, relative.c_str(), &how, sizeof how);
    // Just these two errors mean the call itself is unavailable. Others, such as ENOENT or ELOOP,
    // are the real answer and go back with errno untouched.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return int(fd);
    // The walk closes its current folder each round, so it starts from a duplicate; closing `dir`
    // itself would take the storage root away from later requests. If dup fails, the loop is
    // skipped and -1 returned.
    int current = ::dup(dir);
    size_t start = 0;
    while (current >= 0) {
        const size_t slash = relative.find('/', start);
        // For "bkt/a/b" the rounds take "bkt" and "a" as folders and then "b" as the file. Without
        // another slash the count is npos, which takes the rest.
        const std::string part = relative.substr(start, slash == std::string::npos ? slash : slash - start);
        // ".." is a real folder, so O_NOFOLLOW would let it through. It has to be refused by name
        // to keep the walk beneath its start.
        if (part.empty() || part == "." || part == "..") {
            ::close(current);
            // Set after the close, which may change errno, and chosen to match what openat2
            // reports for an escape.
            errno = EXDEV;
            return -1;
        }
        const bool last = slash == std::string::npos;
        // Folders on the way are opened as bare handles for the next openat. O_DIRECTORY is needed
        // there: O_PATH with O_NOFOLLOW alone would open a symlink as itself rather than fail.
        const int next = ::openat(current, part.c_str(),
                                  O_CLOEXEC | O_NOFOLLOW | (last ? O_RDONLY : O_PATH | O_DIRECTORY));
        // The caller judges the failure by errno, and the close in between could overwrite it.
        const int saved = errno;
        ::close(current);
        errno = saved;
        if (last) return next;
        // A failed open leaves -1 here, which ends the loop at its condition and returns -1 with
        // errno still set.
        current = next;
        start = slash + 1;
    }
    return -1;
}

}  // namespace

// Does no disk work. Open makes the default bucket and the folder handle that object reads start
// from, so it must succeed before requests are handled.
EmulatorStorage::EmulatorStorage(const EmulatorStore& store, std::string defaultBucket, Clock clock,
                                 size_t maxObjectBytes, ResumableLimits resumable)
    : store_(store),
      defaultBucket_(std::move(defaultBucket)),
      clock_(std::move(clock)),
      maxObjectBytes_(maxObjectBytes),
      resumable_(resumable) {}

EmulatorStorage::~EmulatorStorage() {
    if (storageFd_ >= 0) ::close(storageFd_);
    // Sessions live only in memory, so nothing could resume their spool files after this. Dropping
    // each one removes its file too.
    std::lock_guard lock(sessionsMutex_);
    while (!sessions_.empty()) DropSessionLocked(sessions_.begin());
}

// `error` may be null; it is written only on failure.
bool EmulatorStorage::Open(std::string* error) {
    if (!IsValidBucketName(defaultBucket_)) {
        if (error) *error = "bucket name \"" + defaultBucket_ + "\" is not valid";
        return false;
    }
    std::error_code ec;
    // Also creates the storage root above the bucket, which the open below needs. BucketExists
    // then takes the default bucket as present without looking at the disk.
    fs::create_directories(store_.StorageRoot() / defaultBucket_, ec);
    if (ec) {
        if (error) *error = "cannot create the bucket folder: " + ec.message();
        return false;
    }
    // A handle used only as the starting point for OpenObject, which resolves paths such as
    // "bkt/photos/a.png" beneath it.
    storageFd_ = ::open(store_.StorageRoot().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (storageFd_ < 0) {
        if (error) *error = "cannot open the storage folder: " + std::string(std::strerror(errno));
        return false;
    }
    return true;
}

// Returns a descriptor the caller must close, or -1 with errno set. A folder opens as well, so
// callers check for a regular file with fstat before using it.
int EmulatorStorage::OpenObject(const std::string& bucket, const std::string& name) const {
    if (!IsValidBucketName(bucket) || !IsValidObjectName(name, nullptr)) {
        errno = EINVAL;
        return -1;
    }
    return OpenBeneath(storageFd_, bucket + "/" + name);
}

// Judges the text alone and never touches the disk; `error` may be null. The empty check comes
// before front(), which needs at least one byte. The UTF-8 check also matters later, since dumping
// a record with broken UTF-8 would throw.
bool EmulatorStorage::IsValidObjectName(std::string_view name, std::string* error) {
    const auto fail = [&](std::string reason) {
        if (error) *error = std::move(reason);
        return false;
    };
    if (name.empty()) return fail("the object name is empty");
    if (name.size() > kMaxObjectNameBytes) return fail("the object name is longer than 1024 bytes");
    if (!IsValidUtf8(name)) return fail("the object name is not valid UTF-8");
    if (HasControlChars(name)) return fail("the object name holds control characters");
    if (name.find('\\') != std::string_view::npos) return fail("the object name holds a backslash");
    if (name.front() == '/') return fail("the object name is an absolute path");
    size_t start = 0;
    // For "a/b.png" the first segment is "a", start moves to 2, and "b.png" is the last because no
    // slash follows.
    for (;;) {
        const size_t slash = name.find('/', start);
        const std::string_view segment =
            name.substr(start, slash == std::string_view::npos ? slash : slash - start);
        // Refuses "a//b" and a trailing slash as in "a/". On disk "a//b" is the same file as
        // "a/b", so accepting it would give one file two names and two metadata records.
        if (segment.empty()) return fail("the object name has an empty segment");
        if (segment == "." || segment == "..") return fail("the object name has a \".\" or \"..\" segment");
        if (segment.size() > kMaxSegmentBytes)
            return fail("a segment of the object name is longer than 200 bytes");
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

// The bucket becomes a folder directly under the storage and metadata roots, so it must stay a
// single plain component: no slash, no "..", no dot at either end. Upper-case letters are refused
// too. The length test comes first, which makes front() and back() valid.
bool EmulatorStorage::IsValidBucketName(std::string_view bucket) {
    if (bucket.size() < 3 || bucket.size() > 222 || bucket.find("..") != std::string_view::npos) return false;
    if (bucket.front() == '.' || bucket.back() == '.') return false;
    return std::all_of(bucket.begin(), bucket.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    });
}

// Any folder with a valid name under the storage root counts as a bucket, so creating one by hand
// is enough to add it. The error_code overload turns a failed look into false instead of an
// exception.
bool EmulatorStorage::BucketExists(const std::string& bucket) const {
    if (!IsValidBucketName(bucket)) return false;
    std::error_code ec;
    return bucket == defaultBucket_ || fs::is_directory(store_.StorageRoot() / bucket, ec);
}

// The path used for writing and deleting; reads go through OpenObject instead. weakly_canonical
// resolves the links in the part that exists and keeps the rest, so it also works for an object
// not created yet.
std::optional<fs::path> EmulatorStorage::ObjectFile(const std::string& bucket, const std::string& name,
                                                    std::string* error) const {
    if (!IsValidBucketName(bucket)) {
        if (error) *error = "the bucket name is not valid";
        return std::nullopt;
    }
    if (!IsValidObjectName(name, error)) return std::nullopt;
    // The name checks already rule out "..", but a symlink in the data folder could still lead out.
    std::error_code ec;
    const fs::path bucketDir = fs::weakly_canonical(store_.StorageRoot() / bucket, ec);
    if (ec) {
        if (error) *error = "the bucket folder is unusable";
        return std::nullopt;
    }
    const fs::path file = fs::weakly_canonical(bucketDir / fs::path(name), ec);
    const fs::path relative = file.lexically_relative(bucketDir);
    // If "photos" links to a folder outside the bucket, the relative path starts with ".." and is
    // refused; a link that stays inside passes. "." means the bucket folder itself. The empty test
    // must precede begin(), which has nothing to point to otherwise.
    if (ec || relative.empty() || *relative.begin() == ".." || *relative.begin() == ".") {
        if (error) *error = "the object path leaves its bucket";
        return std::nullopt;
    }
    return file;
}

// The hash gives each name one flat file of fixed length, whatever slashes the name holds. It
// cannot be turned back into the name, so readers compare the record's own "name" member.
fs::path EmulatorStorage::MetadataFile(const std::string& bucket, const std::string& name) const {
    return store_.MetadataRoot() / bucket / (Sha256Hex(name) + ".json");
}

// A hit needs the size and modification time of the opened file to equal the remembered stamp, so
// a file edited on disk misses and is described again. The result is a copy that stays valid after
// the lock is released, even if the entry is replaced.
std::optional<EmulatorStorage::Cached> EmulatorStorage::CachedRecord(const std::string& bucket,
                                                                     const std::string& name,
                                                                     const struct stat& st) const {
    std::shared_lock lock(mutex_);
    const auto it = cache_.find(CacheKey(bucket, name));
    if (it == cache_.end() || it->second.size != int64_t(st.st_size) ||
        it->second.mtimeNs != MtimeNanos(st)) {
        return std::nullopt;
    }
    return it->second;
}

// Unlike CachedRecord this ignores the stamp: a record that no longer fits the file still supplies
// the tokens and generation to carry over. It returns a copy, which callers may change.
std::optional<json> EmulatorStorage::RememberedRecord(const std::string& key) const {
    std::shared_lock lock(mutex_);
    const auto it = cache_.find(key);
    if (it == cache_.end()) return std::nullopt;
    return *it->second.record;
}

// The entry is built before the lock is taken to keep the exclusive section short. A record
// without a stamp gets size -1, which no file has, so CachedRecord never serves it.
void EmulatorStorage::Remember(const std::string& bucket, const std::string& name, const json& record) {
    Cached cached;
    cached.record = std::make_shared<const json>(record);
    const json stamp = record.value("_file", json::object());
    cached.size = stamp.value("size", int64_t(-1));
    cached.mtimeNs = stamp.value("mtimeNs", int64_t(-1));
    cached.contentType = StringField(record, "contentType");
    cached.tokens = StringField(record, "downloadTokens");
    std::unique_lock lock(mutex_);
    cache_[CacheKey(bucket, name)] = std::move(cached);
}

// Answers for the exact file behind fd, which stays the caller's to close. An empty result with
// *stale set means open the file again; without it, retrying will not help. With ensureToken, a
// cached record lacking a token counts as a miss.
std::optional<EmulatorStorage::Cached> EmulatorStorage::Describe(const std::string& bucket,
                                                                 const std::string& name, int fd,
                                                                 bool ensureToken, bool* stale) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    if (auto cached = CachedRecord(bucket, name, st); cached && (!ensureToken || !cached->tokens.empty())) {
        return cached;
    }
    // Held while hashing, so concurrent requests for one object do the work once. The commit lock
    // is taken before mutex_, which CachedRecord and Remember lock inside; taking them the other
    // way round could deadlock.
    std::lock_guard commit(CommitLock(CacheKey(bucket, name)));
    if (auto cached = CachedRecord(bucket, name, st); cached && (!ensureToken || !cached->tokens.empty())) {
        return cached;  // refreshed by another request meanwhile
    }
    // A file replaced since it was opened is an older version, not a change behind our back: describing
    // it would give the current record's generation to other bytes.
    const int current = OpenObject(bucket, name);
    struct stat now {};
    // Inode and device identify the file. The open fd keeps its inode from being reused, so equal
    // numbers really mean the same file. An object deleted meanwhile also counts as not the same,
    // and the caller's next open then fails.
    const bool same =
        current >= 0 && ::fstat(current, &now) == 0 && now.st_ino == st.st_ino && now.st_dev == st.st_dev;
    if (current >= 0) ::close(current);
    if (!same) {
        if (stale) *stale = true;
        return std::nullopt;
    }
    if (!RecordLocked(bucket, name, fd, st, ensureToken)) return std::nullopt;
    // RecordLocked has just remembered a record stamped with this same st, so the lookup finds it.
    return CachedRecord(bucket, name, st);
}

// Leaves the descriptor in `file` even when no record results, for instance for a folder. A
// negative fd means the open failed and errno says why; Download relies on telling the two apart.
std::optional<EmulatorStorage::Cached> EmulatorStorage::OpenDescribed(const std::string& bucket,
                                                                      const std::string& name,
                                                                      bool ensureToken, FileBody& file) {
    // A replaced file is opened again; a few rounds suffice unless writers replace it without pause.
    for (int attempt = 0; attempt < 16; ++attempt) {
        // Closes the outdated version from the previous round, whose descriptor would otherwise
        // leak when overwritten.
        if (file.fd >= 0) ::close(file.fd);
        file.fd = OpenObject(bucket, name);
        if (file.fd < 0) return std::nullopt;
        bool stale = false;
        auto cached = Describe(bucket, name, file.fd, ensureToken, &stale);
        if (cached || !stale) return cached;
    }
    return std::nullopt;
}

// The caller must hold the object's commit lock, and fd and st must belong to the file now in
// place. The record comes from memory, else from its metadata file, and is rebuilt when its stamp
// does not fit.
std::optional<json> EmulatorStorage::RecordLocked(const std::string& bucket, const std::string& name, int fd,
                                                  const struct stat& st, bool ensureToken) {
    const fs::path metaFile = MetadataFile(bucket, name);
    json record;
    if (auto remembered = RememberedRecord(CacheKey(bucket, name))) {
        record = std::move(*remembered);
    } else if (const auto text = EmulatorStore::ReadFile(metaFile)) {
        record = ParseOutsideJson(*text);
        // Anything unusable, or a record for a different name, becomes null and is treated as no
        // record at all.
        if (record.is_discarded() || !record.is_object() || StringField(record, "name") != name)
            record = json();
    }
    const int64_t mtimeNs = MtimeNanos(st);
    const json fileStamp{{"size", int64_t(st.st_size)}, {"mtimeNs", mtimeNs}};
    bool dirty = false;
    // The null test must come first, as value() throws on a null record. A record without "_file"
    // yields null, which differs from the stamp and is rebuilt.
    if (record.is_null() || record.value("_file", json()) != fileStamp) {
        // New to us (seeded, copied in by hand) or changed behind our back: describe the file as it is now.
        const auto md5 = Md5OfFd(fd);
        if (!md5) return std::nullopt;
        const auto modified = FromNanos(mtimeNs);
        // Microseconds of the file's modification time: 1700000000.5 s gives 1700000000500000.
        int64_t generation = MicrosSinceEpoch(modified);
        if (record.is_object()) {
            int64_t previous = 0;
            const std::string text = StringField(record, "generation");
            std::from_chars(text.data(), text.data() + text.size(), previous);
            // Keeps generations growing when an older file is copied over a newer one: with
            // 1700000000900000 on record, the time above yields 1700000000900001. Unreadable text
            // leaves previous at 0.
            generation = std::max(generation, previous + 1);
        }
        const std::string when = FormatRfc3339Millis(modified);
        // A type once recorded survives a change of the bytes; the extension is consulted only
        // when there is none.
        const std::string contentType = record.is_object() && !StringField(record, "contentType").empty()
                                            ? StringField(record, "contentType")
                                            : GuessContentType(name);
        // Carried over so that links already handed out keep working for the changed file.
        const std::string tokens = record.is_object() ? StringField(record, "downloadTokens") : std::string();
        const std::string md5Hash = Base64Encode(*md5);
        json fresh = MetadataRecord(name, bucket, generation, contentType, when, int64_t(st.st_size), md5Hash,
                                    tokens, fileStamp);
        if (record.is_object() && record.contains("metadata")) fresh["metadata"] = record["metadata"];
        record = std::move(fresh);
        dirty = true;
    }
    // Tokens are made on demand: reading metadata asks for one, a plain download does not. A file
    // copied in by hand therefore has no link until its metadata is read.
    if (ensureToken && StringField(record, "downloadTokens").empty()) {
        record["downloadTokens"] = RandomUuid();
        dirty = true;
    }
    // A failed sidecar write only costs recomputing it next time; the answer is still right.
    if (dirty) store_.WriteAtomic(metaFile, record.dump(2) + "\n", nullptr);
    // Done for unchanged records too, since one just read from disk is not in the cache yet.
    Remember(bucket, name, record);
    return record;
}

// The path for uploads whose bytes are all in memory. Size and names are checked before staging,
// so a refused upload writes nothing to disk.
EmulatorStorage::PutResult EmulatorStorage::Put(const std::string& bucket, const std::string& name,
                                                std::string_view bytes, std::string contentType,
                                                const json& customMetadata) {
    PutResult result;
    const auto fail = [&](int status, std::string reason) {
        result.status = status;
        result.error = std::move(reason);
        return result;
    };
    if (bytes.size() > maxObjectBytes_) return fail(413, "the object is larger than the emulator accepts");
    std::string reason;
    if (!IsValidBucketName(bucket)) return fail(400, "the bucket name is not valid");
    if (!IsValidObjectName(name, &reason)) return fail(400, reason);  // where it leads: checked in Commit
    // Written and synced before any lock is taken: commits of other objects go on meanwhile.
    const auto staged = store_.Stage(bytes, &reason);
    if (!staged) return fail(500, reason);
    // From here Commit is responsible for the staged file: it moves it into place or removes it.
    return Commit(bucket, name, bytes.size(), Base64Encode(Md5(bytes)), std::move(contentType),
                  customMetadata, *staged);
}

// Expects a session marked busy, so nobody appends while the file is hashed. When it fails before
// Commit the spool stays, and ContinueResumable removes it by dropping the session.
EmulatorStorage::PutResult EmulatorStorage::PutSpooled(const ResumableSession& session) {
    const auto md5 = Md5OfFile(session.spool);
    if (!md5) {
        PutResult result;
        result.status = 500;
        result.error = "the spooled upload is unreadable";
        return result;
    }
    // Objects are readable by the service's other clients; the spool was private while it grew.
    ::chmod(session.spool.c_str(), 0644);
    // The content must reach the disk before Commit gives it its final name, or a crash could
    // leave the name on incomplete bytes.
    if (!EmulatorStore::SyncFile(session.spool)) {
        PutResult result;
        result.status = 500;
        result.error = "the spooled upload cannot be synced";
        return result;
    }
    return Commit(session.bucket, session.name, session.received, Base64Encode(*md5), session.contentType,
                  session.customMetadata, session.spool);
}

// Both upload paths end here. It checks the target, takes the object's lock, derives generation
// and tokens from the previous record, stages the metadata, then places the object followed by its
// metadata. Failures before the object is placed remove the staged file and leave the old object
// as it was.
EmulatorStorage::PutResult EmulatorStorage::Commit(const std::string& bucket, const std::string& name,
                                                   uint64_t size, const std::string& md5Hash,
                                                   std::string contentType, const json& customMetadata,
                                                   const fs::path& staged) {
    PutResult result;
    bool placed = false;
    const auto fail = [&](int status, std::string reason) {
        if (!placed) ::unlink(staged.c_str());
        result.status = status;
        result.error = std::move(reason);
        return result;
    };
    std::string reason;
    const auto file = ObjectFile(bucket, name, &reason);
    if (!file) return fail(400, reason);
    if (contentType.empty()) contentType = GuessContentType(name);
    // The type is sent back as a header on downloads, where a control character such as a line
    // break would corrupt the reply.
    if (contentType.size() > 256 || !IsValidUtf8(contentType) || HasControlChars(contentType)) {
        return fail(400, "the content type is not valid");
    }
    // Dumped only to measure it, in compact form. The replace handler matters because the default
    // one throws on invalid UTF-8.
    const std::string customText = customMetadata.dump(-1, ' ', false, json::error_handler_t::replace);
    if (customText.size() > 8192) return fail(400, "the custom metadata is larger than 8 KB");

    const std::string key = CacheKey(bucket, name);
    std::lock_guard commit(CommitLock(key));
    std::error_code ec;
    // Objects are plain files, so "a" cannot exist beside "a/b". This refuses "a" when it is
    // already a folder, and the loop below refuses "a/b" when "a" is a file.
    if (fs::is_directory(*file, ec)) return fail(409, "a folder of objects already has this name");
    // Must be computed the way ObjectFile does it, or the loop would never meet this path on its
    // way up. For "a/b/c.png" it checks "a/b", then "a", and stops at the bucket; the
    // has_relative_path test ends it at the filesystem root in any case.
    const fs::path bucketDir = fs::weakly_canonical(store_.StorageRoot() / bucket, ec);
    for (fs::path parent = file->parent_path(); parent != bucketDir && parent.has_relative_path();
         parent = parent.parent_path()) {
        if (fs::exists(parent, ec) && !fs::is_directory(parent, ec)) {
            return fail(409, "an object is in the way of this name's folder");
        }
    }
    // Tokens and generations carry over from the object being replaced.
    json previous;
    if (auto remembered = RememberedRecord(key)) {
        previous = std::move(*remembered);
    } else if (const auto text = EmulatorStore::ReadFile(MetadataFile(bucket, name))) {
        previous = ParseOutsideJson(*text);
        if (previous.is_discarded() || !previous.is_object() || StringField(previous, "name") != name)
            previous = json();
    }
    // The stamp is taken from the staged file: a rename keeps size and modification time.
    struct stat st {};
    if (::stat(staged.c_str(), &st) != 0) return fail(500, "the staged object vanished");
    // Strictly growing even if the clock steps back or two commits share a microsecond: at clock
    // 1700000000000000 with 1700000000000005 on record, the result is 1700000000000006.
    int64_t generation = MicrosSinceEpoch(clock_());
    if (previous.is_object()) {
        int64_t old = 0;
        const std::string text = StringField(previous, "generation");
        std::from_chars(text.data(), text.data() + text.size(), old);
        generation = std::max(generation, old + 1);
    }
    std::string tokens = previous.is_object() ? StringField(previous, "downloadTokens") : std::string();
    // An uploaded object always gets a token, so the upload's own reply already holds what a
    // download link needs.
    if (tokens.empty()) tokens = RandomUuid();
    const std::string when = FormatRfc3339Millis(clock_());
    json record = MetadataRecord(name, bucket, generation, contentType, when, int64_t(size), md5Hash, tokens,
                                 {{"size", int64_t(st.st_size)}, {"mtimeNs", MtimeNanos(st)}});
    // Custom metadata of the replaced object is not carried over: an upload states its own in
    // full. RecordLocked differs, as there only the bytes changed.
    if (customMetadata.is_object() && !customMetadata.empty()) record["metadata"] = customMetadata;
    const fs::path metaFile = MetadataFile(bucket, name);
    // Staged before the object moves, so a full disk shows up while the old object is still
    // intact.
    const auto stagedMeta = store_.Stage(record.dump(2) + "\n", &reason);
    if (!stagedMeta) return fail(500, reason);
    if (!store_.Place(staged, *file, &reason, false)) {
        ::unlink(stagedMeta->c_str());
        return fail(500, reason);
    }
    // The staged path is now the object itself, so from here on no failure may unlink it.
    placed = true;
    // Should the metadata not follow, the old record no longer matches the file's stamp and is redone
    // from the file on its next read, keeping its tokens.
    const bool metaPlaced = store_.Place(*stagedMeta, metaFile, &reason, false);
    if (!metaPlaced) ::unlink(stagedMeta->c_str());
    // A rename survives a crash only once the folder holding the name has been synced, and the two
    // files lie in different folders.
    EmulatorStore::SyncFolder(file->parent_path());
    EmulatorStore::SyncFolder(metaFile.parent_path());
    if (!metaPlaced) {
        // The cached record describes the replaced bytes. Without it the next request goes back to
        // the metadata file on disk.
        std::unique_lock lock(mutex_);
        cache_.erase(key);
        return fail(500, reason);
    }
    // Still under the commit lock, so a later commit cannot have its cache entry overwritten by
    // this one.
    Remember(bucket, name, record);
    result.metadata = PublicMetadata(record);
    return result;
}

// Takes no lock: the open descriptor keeps showing the same version even if the object is replaced
// meanwhile. Metadata is neither read nor created.
std::optional<std::string> EmulatorStorage::Read(const std::string& bucket, const std::string& name) const {
    FileBody file;
    file.fd = OpenObject(bucket, name);
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::string bytes(size_t(st.st_size), '\0');
    size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t got = ::pread(file.fd, bytes.data() + have, bytes.size() - have, off_t(have));
        // Interrupted by a signal before reading anything; the same range is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        have += size_t(got);
    }
    bytes.resize(have);
    return bytes;
}

// Asks for a token, so a first look at a hand-copied file creates one and stores it.
std::optional<json> EmulatorStorage::Metadata(const std::string& bucket, const std::string& name) {
    FileBody file;
    const auto cached = OpenDescribed(bucket, name, true, file);
    if (!cached) return std::nullopt;
    return PublicMetadata(*cached->record);
}

// False covers an invalid name, a folder, a missing object and a failed removal alike.
bool EmulatorStorage::Delete(const std::string& bucket, const std::string& name) {
    const auto file = ObjectFile(bucket, name, nullptr);
    if (!file) return false;
    const std::string key = CacheKey(bucket, name);
    std::lock_guard commit(CommitLock(key));
    std::error_code ec;
    // The object goes first, as its removal decides the answer. Errors on the metadata file are
    // ignored, and folders left empty stay.
    if (!fs::is_regular_file(*file, ec) || !fs::remove(*file, ec)) return false;
    fs::remove(MetadataFile(bucket, name), ec);
    // Without this, RememberedRecord would hand the deleted object's tokens to the next upload
    // under the same name.
    std::unique_lock lock(mutex_);
    cache_.erase(key);
    return true;
}

// Settles the path first, then bucket, name and method, and only then who is calling, so a
// malformed name gets 400 whatever the token. Upload and Download make their own access checks,
// because an upload id or a link token can stand in for sign-in.
HttpReply EmulatorStorage::Handle(const HttpRequest& request, const Caller& caller, const AccessRules& rules,
                                  const std::string& baseUrl) {
    // /v0/b/<bucket>/o[/<object>], each part percent-encoded; the object name is one encoded segment
    // (clients send '/' as %2F) but a plain '/' is taken as part of the name too.
    constexpr std::string_view kPrefix = "/v0/b/";
    // The caller must route only paths with this prefix here: it is cut off by length without
    // being compared, and substr throws if the path is shorter.
    std::string_view rest = std::string_view(request.rawPath).substr(kPrefix.size());
    // The path is split before decoding, so an encoded slash stays in its part.
    // "/v0/b/bkt/o/a%2Fb.png" gives bucket "bkt", rest "/o/a%2Fb.png" and later the name
    // "a/b.png".
    const size_t slash = rest.find('/');
    const auto bucket = PercentDecode(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    if (!bucket || !(rest == "/o" || rest == "/o/" || rest.starts_with("/o/"))) {
        return StorageError(404, "Not Found.");
    }
    if (!BucketExists(*bucket)) return StorageError(404, "Not Found.  The bucket does not exist.");
    // Both "/o" and "/o/" leave this empty, which means the bucket's collection rather than an
    // object.
    const std::string_view objectPart = rest.size() > 3 ? rest.substr(3) : std::string_view{};

    if (objectPart.empty()) {
        if (request.method == "POST") return Upload(request, caller, rules, *bucket, baseUrl);
        if (request.method == "GET")
            return StorageError(400, "Listing objects is not offered by this emulator.");
        return StorageError(405, "Method not allowed.");
    }
    const auto name = PercentDecode(objectPart);
    if (!name) return StorageError(400, "The object name is not properly percent-encoded.");
    std::string reason;
    if (!IsValidObjectName(*name, &reason)) return StorageError(400, "Invalid object name: " + reason + ".");

    if (request.method == "GET") {
        if (request.Query("alt") == "media") return Download(request, caller, rules, *bucket, *name);
        // A bad token is refused even where the rules allow anonymous reading; a caller without
        // one goes on to MayRead.
        if (caller.token == Caller::Token::Invalid || caller.token == Caller::Token::Expired) {
            return Unauthenticated(caller);
        }
        if (!MayRead(caller, rules)) return PermissionDenied();
        const auto metadata = Metadata(*bucket, *name);
        if (!metadata) return NotFound();
        return HttpReply::Json(200, *metadata);
    }
    if (request.method == "DELETE") {
        if (caller.token == Caller::Token::Invalid || caller.token == Caller::Token::Expired) {
            return Unauthenticated(caller);
        }
        // Checked before looking for the object, so a caller without the right gets 403 whether or
        // not it exists.
        if (!MayWrite(caller, rules, *name)) return PermissionDenied();
        if (!Delete(*bucket, *name)) return NotFound();
        HttpReply reply;
        reply.status = 204;
        return reply;
    }
    return StorageError(405, "Method not allowed.");
}

HttpReply EmulatorStorage::Download(const HttpRequest& request, const Caller& caller,
                                    const AccessRules& rules, const std::string& bucket,
                                    const std::string& name) {
    // A download link carries its own token and needs no signed-in user, as the service's links do.
    const bool hasToken = request.HasQuery("token");
    // The mere presence of the parameter skips the sign-in checks, but an empty or wrong value
    // still fails at HasToken below.
    if (!hasToken) {
        if (caller.token == Caller::Token::Invalid || caller.token == Caller::Token::Expired) {
            return Unauthenticated(caller);
        }
        if (!MayRead(caller, rules)) return PermissionDenied();
    }
    // Shared with the reply, which outlives this call. The body is sent from the open file, so a
    // replacement during the transfer does not mix versions.
    auto body = std::make_shared<FileBody>();
    const auto cached = OpenDescribed(bucket, name, false, *body);
    // errno is still the one from the failed open, so nothing may be called between the two.
    if (body->fd < 0) {
        // A symlink on the way (ELOOP) or out of the folder (EXDEV) is a name we refuse, as uploads do.
        if (errno == ELOOP || errno == EXDEV)
            return StorageError(400, "Invalid object name: the object path leaves its bucket.");
        return NotFound();
    }
    if (!cached) return NotFound();
    if (hasToken && !HasToken(cached->tokens, request.Query("token"))) return PermissionDenied();
    body->size = uint64_t(cached->size);
    HttpReply reply;
    reply.contentType = cached->contentType;
    // One byte range, as the service serves media; several ranges (rare, multipart) get the whole object.
    const std::string range = request.header("Range");
    if (!range.empty()) {
        const auto wanted = ParseByteRange(range, body->size);
        // ParseByteRange marks a range outside the object by a first byte beyond the last. No
        // result at all means the header is ignored and the whole object sent.
        if (wanted && wanted->first > wanted->second) {
            reply = StorageError(416, "The requested range is not satisfiable.");
            reply.headers.emplace_back("Content-Range", "bytes */" + std::to_string(body->size));
            return reply;
        }
        if (wanted) {
            reply.status = 206;
            // Must be written before size is narrowed, as it names the full length. For 1000 bytes
            // and a range of 200 to 499 it reads "bytes 200-499/1000", then offset becomes 200 and
            // size 300.
            reply.headers.emplace_back("Content-Range", "bytes " + std::to_string(wanted->first) + "-" +
                                                            std::to_string(wanted->second) + "/" +
                                                            std::to_string(body->size));
            body->offset = wanted->first;
            body->size = wanted->second - wanted->first + 1;
        }
    }
    reply.file = std::move(body);
    return reply;
}

HttpReply EmulatorStorage::Committed(const PutResult& result) const {
    if (result.status != 200) return StorageError(result.status, result.error);
    return HttpReply::Json(200, result.metadata);
}

// Works out the protocol, gathers name, type, metadata and data accordingly, then checks name and
// rights once for all of them. Multipart and raw bodies are committed at once; a resumable start
// only opens a session that ContinueResumable fills.
HttpReply EmulatorStorage::Upload(const HttpRequest& request, const Caller& caller, const AccessRules& rules,
                                  const std::string& bucket, const std::string& baseUrl) {
    if (request.HasQuery("upload_id")) return ContinueResumable(request, request.Query("upload_id"));
    if (caller.token == Caller::Token::Invalid || caller.token == Caller::Token::Expired) {
        return Unauthenticated(caller);
    }

    // The first item of the header decides and outranks both the uploadType parameter and the
    // content type, which are consulted only when the header is absent.
    std::string protocol = SplitCommands(request.header("X-Goog-Upload-Protocol")).empty()
                               ? std::string()
                               : SplitCommands(request.header("X-Goog-Upload-Protocol")).front();
    const std::string uploadType = request.Query("uploadType");
    const std::string requestType = MediaType(request.header("Content-Type"));
    if (protocol.empty()) {
        if (uploadType == "resumable") {
            protocol = "resumable";
        } else if (uploadType == "multipart" || requestType.starts_with("multipart/")) {
            protocol = "multipart";
        } else {
            protocol = "raw";
        }
    }

    std::string name = request.Query("name");
    std::string contentType;
    json metadata = json::object();
    std::string_view data;
    if (protocol == "multipart") {
        const auto boundary = HeaderParameter(request.header("Content-Type"), "boundary");
        if (!requestType.starts_with("multipart/") || !boundary) {
            return StorageError(400, "A multipart upload needs a multipart/related body with a boundary.");
        }
        const auto parts = ParseMultipart(request.body, *boundary);
        // The first part is the metadata and the second the content; further parts are ignored.
        if (!parts || parts->size() < 2) {
            return StorageError(400, "The multipart body is malformed or truncated.");
        }
        const auto parsed = ParseMetadataJson((*parts)[0].body);
        if (!parsed) return StorageError(400, "The metadata part is not a JSON object.");
        metadata = *parsed;
        const auto partType = (*parts)[1].headers.find("content-type");
        contentType = StringField(metadata, "contentType");
        // The type in the metadata wins over the part's own header. If both are missing it stays
        // empty and Commit guesses from the name.
        if (contentType.empty() && partType != (*parts)[1].headers.end()) contentType = partType->second;
        data = (*parts)[1].body;
    } else if (protocol == "resumable") {
        if (!Contains(SplitCommands(request.header("X-Goog-Upload-Command")), "start")) {
            return StorageError(400, "A resumable upload begins with the start command.");
        }
        const auto parsed = ParseMetadataJson(request.body);
        if (!parsed) return StorageError(400, "The upload metadata is not a JSON object.");
        metadata = *parsed;
        contentType = StringField(metadata, "contentType");
        if (contentType.empty()) contentType = request.header("X-Goog-Upload-Header-Content-Type");
    } else if (protocol == "raw") {
        contentType = request.header("Content-Type");
        data = request.body;
    } else {
        return StorageError(400, "Unknown upload protocol.");
    }

    // A name in the query takes precedence over one in the metadata.
    if (name.empty()) name = StringField(metadata, "name");
    if (name.empty()) return StorageError(400, "The upload names no object.");
    std::string reason;
    if (!IsValidObjectName(name, &reason)) return StorageError(400, "Invalid object name: " + reason + ".");
    // Possible only now that the name is known, since the rules go by its prefix. For resumable
    // uploads this is the only check of the writer's rights.
    if (!MayWrite(caller, rules, name)) return PermissionDenied();
    const json custom = metadata.value("metadata", json::object());
    if (!custom.is_object()) return StorageError(400, "Custom metadata must be a JSON object.");

    if (protocol != "resumable") return Committed(Put(bucket, name, data, contentType, custom));

    const std::string announced = request.header("X-Goog-Upload-Header-Content-Length");
    uint64_t announcedSize = 0;
    // An early refusal only. A missing or unreadable length passes, since each chunk is measured
    // against the limit when it arrives.
    if (!announced.empty() &&
        std::from_chars(announced.data(), announced.data() + announced.size(), announcedSize).ec ==
            std::errc() &&
        announcedSize > maxObjectBytes_) {
        return StorageError(413, "The object is larger than the emulator accepts.");
    }
    // Serves as session key, spool file name and the secret part of the upload URL, hence random
    // rather than counted.
    const std::string uploadId = Hex(RandomBytes(16));
    {
        std::error_code ec;
        fs::create_directories(store_.UploadsDir(), ec);
        const fs::path spool = store_.UploadsDir() / (uploadId + ".part");
        // O_EXCL makes sure that no existing file is taken over. It is closed at once; each chunk
        // opens it again for appending.
        const int fd = ::open(spool.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return StorageError(500, "Cannot spool the upload: " + std::string(std::strerror(errno)) + ".");
        ::close(fd);
        // The prefixes keep the kinds of owner apart: a user whose id is "admin" becomes
        // "user:admin" and does not share the admin's quota.
        const std::string owner = caller.admin        ? std::string("admin")
                                  : caller.signedIn() ? "user:" + caller.uid
                                                      : "address:" + request.remoteAddress;
        std::lock_guard lock(sessionsMutex_);
        // Done first so that outdated sessions do not count against the limits below.
        ExpireSessionsLocked();
        // Makes room for one more. With a limit of 2 and own sessions 5 and 8, it drops 5, counts
        // 1 in the next round and stops. Busy sessions count but are not dropped, so if all are
        // busy the loop ends with the limit exceeded.
        for (;;) {
            size_t own = 0;
            auto oldest = sessions_.end();
            for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
                if (it->second.owner != owner) continue;
                ++own;
                if (!it->second.busy &&
                    (oldest == sessions_.end() || it->second.sequence < oldest->second.sequence))
                    oldest = it;
            }
            if (own < std::max<size_t>(resumable_.maxSessionsPerUser, 1) || oldest == sessions_.end()) break;
            DropSessionLocked(oldest);
        }
        // The overall limit refuses the newcomer rather than dropping other owners' uploads. The
        // spool has no session yet, so it must be removed here.
        if (sessions_.size() >= std::max<size_t>(resumable_.maxSessions, 1)) {
            ::unlink(spool.c_str());
            return StorageError(503, "Too many unfinished uploads; try again later.");
        }
        // Values follow the struct's member order. The growing sequence number ranks sessions by
        // age even when their start times are equal.
        ResumableSession session{owner, bucket, name,     contentType, custom,
                                 spool, 0,      clock_(), false,       ++sessionsStarted_};
        sessions_.emplace(uploadId, std::move(session));
    }
    HttpReply reply;
    reply.headers = {
        {"X-Goog-Upload-Status", "active"},
        {"X-Goog-Upload-URL", baseUrl + "/v0/b/" + PercentEncode(bucket) + "/o?name=" + PercentEncode(name) +
                                  "&upload_id=" + uploadId + "&upload_protocol=resumable"},
        {"X-Goog-Upload-Chunk-Granularity", std::string(kUploadGranularity)}};
    reply.body = "";
    reply.contentType = "text/plain";
    return reply;
}

// Needs sessionsMutex_ and invalidates `it`. Subtracting the received bytes keeps spooledBytes_
// equal to what the sessions hold. After a successful commit the spool has already moved away and
// the unlink finds nothing.
void EmulatorStorage::DropSessionLocked(std::map<std::string, ResumableSession>::iterator it) {
    spooledBytes_ -= it->second.received;
    ::unlink(it->second.spool.c_str());
    sessions_.erase(it);
}

// Age counts from the start of the upload, not from its last chunk. Busy sessions are spared
// because a request is using their file. The next iterator is taken first, as dropping erases the
// current one.
void EmulatorStorage::ExpireSessionsLocked() {
    const auto now = clock_();
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        const auto next = std::next(it);
        if (!it->second.busy && now - it->second.started > resumable_.lifetime) DropSessionLocked(it);
        it = next;
    }
}

// Runs in three steps: under the lock it checks the request and marks the session busy, without
// the lock it writes to disk using a copy, and under the lock again it records the outcome.
HttpReply EmulatorStorage::ContinueResumable(const HttpRequest& request, const std::string& uploadId) {
    // The upload URL is the capability: the session's writer was checked when it started.
    const auto commands = SplitCommands(request.header("X-Goog-Upload-Command"));
    if (commands.empty()) return StorageError(400, "A resumable upload request needs X-Goog-Upload-Command.");
    const auto active = [](uint64_t received) {
        HttpReply reply;
        reply.headers = {{"X-Goog-Upload-Status", "active"},
                         {"X-Goog-Upload-Size-Received", std::to_string(received)}};
        reply.contentType = "text/plain";
        return reply;
    };
    const bool upload = Contains(commands, "upload");
    const bool finalize = Contains(commands, "finalize");
    ResumableSession session;
    {
        std::lock_guard lock(sessionsMutex_);
        ExpireSessionsLocked();
        const auto it = sessions_.find(uploadId);
        if (it == sessions_.end()) return StorageError(404, "The upload session does not exist.");
        if (it->second.busy) return StorageError(409, "Another request is writing this upload.");
        // Takes precedence over other commands in the same header, followed by query; neither
        // writes any bytes.
        if (Contains(commands, "cancel")) {
            DropSessionLocked(it);
            HttpReply reply;
            reply.headers = {{"X-Goog-Upload-Status", "cancelled"}};
            reply.contentType = "text/plain";
            return reply;
        }
        if (Contains(commands, "query")) return active(it->second.received);
        if (upload) {
            // Chunks must arrive in order without gaps. With 262144 bytes received only that
            // offset fits; a chunk sent again with offset 0 is refused, and the message tells the
            // client where to go on.
            const std::string offsetText = request.header("X-Goog-Upload-Offset");
            uint64_t offset = 0;
            if (offsetText.empty() ||
                std::from_chars(offsetText.data(), offsetText.data() + offsetText.size(), offset).ec !=
                    std::errc() ||
                offset != it->second.received) {
                return StorageError(400, "The upload offset does not match the bytes received (" +
                                             std::to_string(it->second.received) + ").");
            }
            // An object over its own limit can never succeed, so the session goes. When only the
            // shared space below is short, the session stays and the client may retry.
            if (it->second.received + request.body.size() > maxObjectBytes_) {
                DropSessionLocked(it);
                return StorageError(413, "The object is larger than the emulator accepts.");
            }
            if (spooledBytes_ + request.body.size() > resumable_.maxTotalBytes) {
                return StorageError(503, "Unfinished uploads hold all the spool space; try again later.");
            }
            // Reserved under the same lock as the check, so two sessions cannot both claim the
            // last free space.
            spooledBytes_ += request.body.size();  // reserved; given back if the write fails
        }
        if (!upload && !finalize) return active(it->second.received);
        // Keeps cancel, expiry and other chunks away while the lock is released. Each path below
        // must clear the flag or drop the session, or it would stay blocked.
        it->second.busy = true;
        session = it->second;
    }
    // Disk work outside the lock: other sessions go on meanwhile.
    bool written = true;
    if (upload && !request.body.empty()) {
        const int fd = ::open(session.spool.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        std::string_view rest = request.body;
        // write may take only part of the data, so the loop continues with the rest. A failed open
        // skips it and counts as not written.
        while (fd >= 0 && !rest.empty()) {
            const ssize_t n = ::write(fd, rest.data(), rest.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            rest.remove_prefix(size_t(n));
        }
        written = fd >= 0 && rest.empty();
        if (fd >= 0) ::close(fd);
        if (written) {
            // Changes only the copy; the shared entry follows once the lock is held again.
            session.received += request.body.size();
        } else if (::truncate(session.spool.c_str(), off_t(session.received)) != 0) {
            // Cannot undo a partial append: the session is dropped below.
        }
    }
    std::unique_lock lock(sessionsMutex_);
    auto it = sessions_.find(uploadId);
    if (!written) {
        // The drop below returns only the bytes counted as received, so this chunk's reservation
        // is returned separately. With 300 received and a chunk of 200, the total falls by 200 and
        // then by 300.
        spooledBytes_ -= request.body.size();
        if (it != sessions_.end()) {
            it->second.busy = false;
            DropSessionLocked(it);
        }
        return StorageError(500, "Cannot spool the upload.");
    }
    if (it == sessions_.end()) return StorageError(404, "The upload session does not exist.");
    // Turns the reservation into received bytes, so a later drop gives back the right amount.
    it->second.received = session.received;
    if (!finalize) {
        it->second.busy = false;
        return active(session.received);
    }
    // Hashing and syncing a large spool takes time. The session stays busy, so its file is left
    // alone meanwhile.
    lock.unlock();
    HttpReply reply = Committed(PutSpooled(session));
    lock.lock();
    // The spool was moved into place, or goes with the failed session.
    it = sessions_.find(uploadId);
    // Dropped after failure as well, so a client whose commit failed must start a new upload.
    if (it != sessions_.end()) DropSessionLocked(it);
    reply.headers.emplace_back("X-Goog-Upload-Status", "final");
    return reply;
}

}  // namespace sdk::cloud::emulator_detail
