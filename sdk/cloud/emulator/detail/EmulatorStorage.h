#pragma once
// File storage: objects as plain files under storage/<bucket>/, their metadata (generation, MD5, content
// type, download tokens) in sidecar files under storage-meta/<bucket>/. Objects put there by hand or by a
// seed get their metadata on first read. Uploads: multipart/related, resumable (start, upload, finalize)
// and raw media; downloads by token link or with a signed-in user.
//
// Metadata is kept in memory too, by bucket and object, checked against the object file's size and
// modification time on every use and written through to its sidecar. Reads open the object with one
// resolution beneath the storage folder that follows no symlink.
//
// Ownership: owned by the emulator's Impl. Thread safety: thread-safe. Commits and metadata refreshes of
// one object are serialized by one of kCommitStripes mutexes (picked by the object's key), so writes of
// different objects, and their fsyncs, run in parallel; the in-memory metadata sits behind a reader-writer
// lock held only to look up or replace an entry; a mutex guards resumable sessions. Digests of uploads are
// computed outside the locks.

#include "sdk/cloud/emulator/CloudEmulator.h"
#include "sdk/cloud/emulator/detail/EmulatorStore.h"
#include "sdk/cloud/emulator/detail/HttpExchange.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace sdk::cloud::emulator_detail {

class EmulatorStorage {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    struct ResumableLimits {
        uint64_t maxTotalBytes = uint64_t(1) << 30;  // spooled by all unfinished sessions together
        std::chrono::seconds lifetime{3600};         // a session is dropped this long after it started
        // Unfinished sessions: a user's own oldest makes room for its next; past the total, new ones are
        // refused, so nobody's session is dropped for another's.
        size_t maxSessionsPerUser = 8;
        size_t maxSessions = 1024;
    };
    EmulatorStorage(const EmulatorStore& store, std::string defaultBucket, Clock clock, size_t maxObjectBytes,
                    ResumableLimits resumable);

    ~EmulatorStorage();
    bool Open(std::string* error);  // creates the default bucket's folder

    // Relative, '/'-separated, UTF-8, at most 1024 bytes; no empty, "." or ".." segment, no backslash, no
    // control character, no leading or trailing '/'.
    static bool IsValidObjectName(std::string_view name, std::string* error);
    static bool IsValidBucketName(std::string_view bucket);

    struct PutResult {
        int status = 200;  // 200, or 400 (bad name), 409 (a folder or file is in the way), 500 (disk)
        std::string error;
        nlohmann::json metadata;
    };
    PutResult Put(const std::string& bucket, const std::string& name, std::string_view bytes,
                  std::string contentType, const nlohmann::json& customMetadata);
    std::optional<std::string> Read(const std::string& bucket, const std::string& name) const;
    std::optional<nlohmann::json> Metadata(const std::string& bucket,
                                           const std::string& name);  // adds a token
    bool Delete(const std::string& bucket, const std::string& name);

    HttpReply Handle(const HttpRequest& request, const Caller& caller, const AccessRules& rules,
                     const std::string& baseUrl);

private:
    // Its bytes so far are spooled to DIR/tmp/uploads/<id>.part.
    struct ResumableSession {
        std::string owner;  // the user id (or "admin", or the client's address when no sign-in is needed)
        std::string bucket;
        std::string name;
        std::string contentType;
        nlohmann::json customMetadata;
        std::filesystem::path spool;
        uint64_t received = 0;
        std::chrono::system_clock::time_point started;
        bool busy = false;      // a request is appending to it or committing it
        uint64_t sequence = 0;  // order of creation: sessions started within one clock tick still have one
    };
    void DropSessionLocked(std::map<std::string, ResumableSession>::iterator it);
    void ExpireSessionsLocked();

    // A staged, synced object file renamed into place beside its metadata, both folders synced together;
    // shared by Put and PutSpooled. The staged file is gone afterwards, placed or removed.
    PutResult Commit(const std::string& bucket, const std::string& name, uint64_t size,
                     const std::string& md5Hash, std::string contentType,
                     const nlohmann::json& customMetadata, const std::filesystem::path& staged);
    PutResult PutSpooled(const ResumableSession& session);

    struct Cached {
        std::shared_ptr<const nlohmann::json> record;  // as stored, with "_file"; shared so copies are cheap
        int64_t size = 0;
        int64_t mtimeNs = 0;
        std::string contentType;
        std::string tokens;
    };
    static std::string CacheKey(const std::string& bucket, const std::string& name) {
        return bucket + '\n' + name;  // neither may hold a newline
    }

    // The object's file opened read-only, beneath storage/ without following any symlink: -1 with errno
    // when missing, not a regular file's parent, or a symlink on the way.
    int OpenObject(const std::string& bucket, const std::string& name) const;

    // The object's file, checked to stay inside its bucket's folder; nullopt with a reason otherwise.
    std::optional<std::filesystem::path> ObjectFile(const std::string& bucket, const std::string& name,
                                                    std::string* error) const;
    std::filesystem::path MetadataFile(const std::string& bucket, const std::string& name) const;
    bool BucketExists(const std::string& bucket) const;

    static constexpr size_t kCommitStripes = 64;
    std::mutex& CommitLock(const std::string& key) const {
        return commitLocks_[std::hash<std::string>()(key) % kCommitStripes];
    }
    std::optional<nlohmann::json> RememberedRecord(const std::string& key) const;

    // The record from memory when it still describes the file (shared lock); else nullopt.
    std::optional<Cached> CachedRecord(const std::string& bucket, const std::string& name,
                                       const struct stat& st) const;
    // The stored record, made or refreshed when the file is new or changed behind our back (commit lock
    // of the object held).
    std::optional<nlohmann::json> RecordLocked(const std::string& bucket, const std::string& name, int fd,
                                               const struct stat& st, bool ensureToken);
    void Remember(const std::string& bucket, const std::string& name, const nlohmann::json& record);
    // The record for an open object file, from memory or refreshed; nullopt and *stale when the file was
    // replaced since it was opened.
    std::optional<Cached> Describe(const std::string& bucket, const std::string& name, int fd,
                                   bool ensureToken, bool* stale = nullptr);
    // The object opened into `file` with its record, opened again while the file opened was replaced
    // (file.fd < 0 with errno when it cannot be opened).
    std::optional<Cached> OpenDescribed(const std::string& bucket, const std::string& name, bool ensureToken,
                                        FileBody& file);

    HttpReply Download(const HttpRequest& request, const Caller& caller, const AccessRules& rules,
                       const std::string& bucket, const std::string& name);
    HttpReply Upload(const HttpRequest& request, const Caller& caller, const AccessRules& rules,
                     const std::string& bucket, const std::string& baseUrl);
    HttpReply ContinueResumable(const HttpRequest& request, const std::string& uploadId);
    HttpReply Committed(const PutResult& result) const;

    const EmulatorStore& store_;
    const std::string defaultBucket_;
    const Clock clock_;
    const size_t maxObjectBytes_;
    const ResumableLimits resumable_;

    int storageFd_ = -1;  // storage/, the root of every object resolution

    mutable std::array<std::mutex, kCommitStripes> commitLocks_;
    mutable std::shared_mutex mutex_;                // over cache_ only
    std::unordered_map<std::string, Cached> cache_;  // by CacheKey
    std::mutex sessionsMutex_;
    std::map<std::string, ResumableSession> sessions_;  // by upload id
    uint64_t sessionsStarted_ = 0;
    uint64_t spooledBytes_ = 0;  // received by every session in sessions_
};

}  // namespace sdk::cloud::emulator_detail
