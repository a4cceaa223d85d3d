#pragma once
// The emulator's data folder on disk:
//
//   DIR/database.json                        the whole database tree
//   DIR/auth.json                            anonymous users (refresh tokens only as SHA-256 digests)
//   DIR/auth.log                             users added since auth.json was written, one JSON line each
//   DIR/storage/<bucket>/<object path>       object bytes, plain files (a seed can be a tree of files)
//   DIR/storage-meta/<bucket>/<sha256>.json  object metadata, one file per object, named by its path's digest
//   DIR/secrets/                             token signing secret and admin key (0700 folder, 0600 files)
//   DIR/tmp/                                 staging for atomic writes; emptied at start
//
// Every write goes to tmp/, is fsynced and renamed over its target (same file system), then the
// target's folder is fsynced, so a crash leaves either the old or the new file, never half of one.
//
// Ownership: owned by the emulator's Impl. Thread safety: all methods may be called from any thread;
// callers serialize writes to the same file themselves.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sdk::cloud::emulator_detail {

class EmulatorStore {
public:
    // Creates the folder and its sub-folders when missing and clears stale staging files.
    static std::optional<EmulatorStore> Open(const std::filesystem::path& dataDir, std::string* error);

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path DatabaseFile() const { return root_ / "database.json"; }
    std::filesystem::path AuthFile() const { return root_ / "auth.json"; }
    std::filesystem::path AuthLogFile() const { return root_ / "auth.log"; }
    std::filesystem::path StorageRoot() const { return root_ / "storage"; }
    std::filesystem::path MetadataRoot() const { return root_ / "storage-meta"; }
    std::filesystem::path SecretsDir() const { return root_ / "secrets"; }
    std::filesystem::path StagingDir() const { return root_ / "tmp"; }

    // Creates missing parent folders. Mode applies to the new file (0644 unless a secret).
    bool WriteAtomic(const std::filesystem::path& target, std::string_view bytes, std::string* error,
                     std::filesystem::perms mode = std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::owner_write |
                                                   std::filesystem::perms::group_read |
                                                   std::filesystem::perms::others_read) const;

    // WriteAtomic in steps, so a caller can sync files outside its locks and batch the folder syncs:
    // bytes written to a new file under StagingDir() and synced (the caller places or removes it); a
    // staged file renamed over target (parents created), its folder synced unless told not to.
    static constexpr std::filesystem::perms kObjectMode =
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
        std::filesystem::perms::group_read | std::filesystem::perms::others_read;
    // sync false: the caller syncs the file system once for many (SyncFileSystem).
    std::optional<std::filesystem::path> Stage(std::string_view bytes, std::string* error,
                                               std::filesystem::perms mode = kObjectMode,
                                               bool sync = true) const;
    bool SyncFileSystem() const;  // every file written to the data folder's file system
    bool Place(const std::filesystem::path& staged, const std::filesystem::path& target, std::string* error,
               bool syncFolder = true) const;
    static bool SyncFile(const std::filesystem::path& file);
    static void SyncFolder(const std::filesystem::path& folder);
    std::filesystem::path UploadsDir() const { return StagingDir() / "uploads"; }  // resumable spools

    static std::optional<std::string> ReadFile(const std::filesystem::path& file);

    // A secret kept in secrets/<name>: read it, or create it with `make` (mode 0600) on first use.
    std::optional<std::string> LoadOrCreateSecret(std::string_view name, std::string (*make)(),
                                                  std::string* error) const;

    // Copies a seed folder of the same layout in: its storage/ and storage-meta/ trees (file by file,
    // replacing) and its database.json. Users and secrets are never seeded. Files whose bytes are there
    // already are not written again (a start over the same seed writes nothing); the rest are synced
    // together, once.
    struct SeedCount {
        size_t files = 0;    // in the seed
        size_t written = 0;  // of them, because the store's copy differed or was missing
    };
    bool Seed(const std::filesystem::path& seedDir, SeedCount* count, std::string* error) const;

private:
    explicit EmulatorStore(std::filesystem::path root) : root_(std::move(root)) {}

    std::filesystem::path root_;
};

}  // namespace sdk::cloud::emulator_detail
