/*
 * Keeps a data folder on disk in which files are replaced whole. Bytes are first staged as a
 * temporary file in the staging folder, then renamed onto their target, and both a single write
 * and the seed copy go through this pair. Opening creates the folders and empties the staging
 * folder, so it must come before any staging. Secrets are made once and reloaded afterwards, and a
 * seed copy writes just the files whose bytes differ.
 */
#include "sdk/cloud/emulator/detail/EmulatorStore.h"

#include "sdk/cloud/emulator/detail/Crypto.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace sdk::cloud::emulator_detail {
namespace fs = std::filesystem;
namespace {

// Takes the error number by value, so building the string cannot change it before strerror reads
// it.
std::string Reason(std::string_view what, const fs::path& path, int err) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(err);
}

// Reopens the path just to sync it: fsync flushes what was written through other descriptors too,
// so a read-only one is enough. Extra flags such as O_DIRECTORY make the open fail on the wrong
// kind of path.
bool FsyncPath(const fs::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The same bytes are there already: a file of the seed the store holds is not written again.
bool SameContent(const fs::path& file, std::string_view bytes) {
    std::error_code ec;
    // Comparing sizes first avoids reading a file that cannot match: 5 stored bytes against 6 new
    // ones return here. A missing file counts as different.
    if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) != bytes.size() || ec) return false;
    const auto stored = EmulatorStore::ReadFile(file);
    return stored && *stored == bytes;
}

// Files that differ are staged and renamed into place unsynced; the caller syncs once for all of them.
bool CopyFileUnsynced(const EmulatorStore& store, const fs::path& target, std::string_view bytes,
                      size_t& written, std::string* error) {
    // A match returns success without raising the count, so seeding the same files twice leaves it
    // at 0 the second time and no sync is needed.
    if (SameContent(target, bytes)) return true;
    const auto staged = store.Stage(bytes, error, EmulatorStore::kObjectMode, false);
    if (!staged) return false;
    if (!store.Place(*staged, target, error, false)) {
        ::unlink(staged->c_str());
        return false;
    }
    ++written;
    return true;
}

// A missing source folder is success, since a seed may hold just some of its parts. The copy stops
// at the first failure and leaves the files already placed.
bool CopyTree(const EmulatorStore& store, const fs::path& from, const fs::path& to, size_t& seen,
              size_t& written, std::string* error) {
    std::error_code ec;
    if (!fs::exists(from, ec)) return true;
    for (auto it = fs::recursive_directory_iterator(from, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Folders are skipped here because Place creates the parents a file needs; an empty seed
        // folder is therefore not copied.
        if (!it->is_regular_file(ec)) continue;
        // With from = seed/storage, the file seed/storage/b/a.txt gives b/a.txt, which lands at
        // b/a.txt beneath the target folder.
        const fs::path relative = fs::relative(it->path(), from, ec);
        if (ec) break;
        const auto bytes = EmulatorStore::ReadFile(it->path());
        if (!bytes) {
            if (error) *error = "cannot read seed file " + it->path().string();
            return false;
        }
        ++seen;
        if (!CopyFileUnsynced(store, to / relative, *bytes, written, error)) return false;
    }
    // A failed step ends the loop just as reaching the end does, so the error code is what tells a
    // full walk from a broken one.
    if (ec) {
        if (error) *error = "cannot walk seed folder " + from.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace

std::optional<EmulatorStore> EmulatorStore::Open(const fs::path& dataDir, std::string* error) {
    if (dataDir.empty()) {
        if (error) *error = "no data folder given";
        return std::nullopt;
    }
    std::error_code ec;
    // An absolute root keeps later paths valid if the working directory changes. Normalizing is
    // textual: /srv/./emu/../data becomes /srv/data.
    fs::path root = fs::absolute(dataDir, ec);
    if (ec) root = dataDir;
    EmulatorStore store(root.lexically_normal());
    for (const fs::path& dir :
         {store.root(), store.StorageRoot(), store.MetadataRoot(), store.StagingDir()}) {
        fs::create_directories(dir, ec);
        if (ec || !fs::is_directory(dir)) {
            if (error) *error = "cannot create folder " + dir.string() + ": " + ec.message();
            return std::nullopt;
        }
    }
    fs::create_directories(store.SecretsDir(), ec);
    // Set on every open, so a secrets folder that already exists with wider permissions is
    // narrowed to its owner too.
    fs::permissions(store.SecretsDir(), fs::perms::owner_all, ec);
    if (ec) {
        if (error) *error = "cannot prepare " + store.SecretsDir().string() + ": " + ec.message();
        return std::nullopt;
    }
    // Leftovers of a crash between write and rename.
    for (auto it = fs::directory_iterator(store.StagingDir(), ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        // A separate error code, so that a leftover that cannot be removed neither ends the loop
        // nor fails the open.
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
    return store;
}

bool EmulatorStore::WriteAtomic(const fs::path& target, std::string_view bytes, std::string* error,
                                fs::perms mode) const {
    const auto staged = Stage(bytes, error, mode);
    if (!staged) return false;
    if (Place(*staged, target, error)) return true;
    ::unlink(staged->c_str());
    return false;
}

// On success the caller owns the returned file and must place or unlink it; on failure nothing is
// left behind. O_EXCL turns a clash of random names into an error instead of overwriting another
// staged file.
std::optional<fs::path> EmulatorStore::Stage(std::string_view bytes, std::string* error, fs::perms mode,
                                             bool sync) const {
    const fs::path temp = StagingDir() / (Hex(RandomBytes(8)) + ".part");
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) {
        if (error) *error = Reason("cannot create", temp, errno);
        return std::nullopt;
    }
    // The umask may have narrowed the mode; secrets must be exactly 0600 and others readable.
    ::fchmod(fd, static_cast<mode_t>(mode));
    size_t written = 0;
    int failure = 0;
    while (written < bytes.size()) {
        // write may take fewer bytes than asked: if 6 of 10 are taken, the next round starts at
        // offset 6 with 4 left.
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            break;
        }
        written += size_t(n);
    }
    if (failure == 0 && sync && ::fsync(fd) != 0) failure = errno;
    // close can report a late write error, so it counts as well, but the first failure is the one
    // kept for the message.
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure != 0) {
        ::unlink(temp.c_str());
        if (error) *error = Reason("cannot write", temp, failure);
        return std::nullopt;
    }
    return temp;
}

// On failure the staged file stays where it was, and the caller removes it. Rename cannot cross
// file systems, so the target must be on the same one as the staging folder.
bool EmulatorStore::Place(const fs::path& staged, const fs::path& target, std::string* error,
                          bool syncFolder) const {
    std::error_code ec;
    const fs::path parent = target.parent_path();
    fs::create_directories(parent, ec);
    if (ec) {
        if (error) *error = "cannot create folder " + parent.string() + ": " + ec.message();
        return false;
    }
    // The rename replaces an existing file in one step: a reader opening the target gets the old
    // bytes or the new ones, not a mix.
    if (::rename(staged.c_str(), target.c_str()) != 0) {
        if (error) *error = Reason("cannot write", target, errno);
        return false;
    }
    // The new name is an entry in the folder, so the folder itself needs a sync for the rename to
    // survive a power loss.
    if (syncFolder) SyncFolder(parent);
    return true;
}

bool EmulatorStore::SyncFile(const fs::path& file) {
    return FsyncPath(file, O_RDONLY);
}

void EmulatorStore::SyncFolder(const fs::path& folder) {
    FsyncPath(folder, O_RDONLY | O_DIRECTORY);
}

// An empty file gives an empty string; nullopt means failure, and callers rely on that difference.
std::optional<std::string> EmulatorStore::ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(out).str();
}

std::optional<std::string> EmulatorStore::LoadOrCreateSecret(std::string_view name, std::string (*make)(),
                                                             std::string* error) const {
    const fs::path file = SecretsDir() / std::string(name);
    std::error_code ec;
    if (fs::exists(file, ec)) {
        auto value = ReadFile(file);
        // Line ends left by an editor are not part of the secret: "abc\r\n" loads as "abc".
        while (value && !value->empty() && (value->back() == '\n' || value->back() == '\r'))
            value->pop_back();
        // An empty secret is an error and is not replaced by a new one; make runs just when the
        // file does not exist.
        if (!value || value->empty()) {
            if (error) *error = "secret file " + file.string() + " is unreadable or empty";
            return std::nullopt;
        }
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, ec);
        return value;
    }
    std::string value = make();
    if (!WriteAtomic(file, value, error, fs::perms::owner_read | fs::perms::owner_write)) return std::nullopt;
    return value;
}

// Overwrites files that differ from the seed and leaves those the seed does not mention. With
// three seed files of which one differs, the count is 3 seen and 1 written.
bool EmulatorStore::Seed(const fs::path& seedDir, SeedCount* count, std::string* error) const {
    std::error_code ec;
    if (!fs::is_directory(seedDir, ec)) {
        if (error) *error = "seed folder " + seedDir.string() + " does not exist";
        return false;
    }
    size_t seen = 0, written = 0;
    // Every exit after the folder check goes through here, failures included, because files placed
    // before an error still need their sync and their count.
    const auto done = [&](bool ok) {
        // One sync for every file written, rather than one each: a start that is cut short leaves files
        // that differ from the seed, and the next start writes them again.
        if (written > 0 && !SyncFileSystem()) {
            if (error) *error = "cannot sync the data folder " + root_.string() + ": " + std::strerror(errno);
            ok = false;
        }
        if (count) *count = {seen, written};
        return ok;
    };
    if (!CopyTree(*this, seedDir / "storage", StorageRoot(), seen, written, error)) return done(false);
    if (!CopyTree(*this, seedDir / "storage-meta", MetadataRoot(), seen, written, error)) return done(false);
    const fs::path database = seedDir / "database.json";
    if (fs::exists(database, ec)) {
        const auto bytes = ReadFile(database);
        if (!bytes) {
            if (error) *error = "cannot read " + database.string();
            return done(false);
        }
        ++seen;
        if (!CopyFileUnsynced(*this, DatabaseFile(), *bytes, written, error)) return done(false);
    }
    return done(true);
}

// syncfs flushes the whole file system that holds the root, which covers both the contents and the
// renames of the seeded files on it.
bool EmulatorStore::SyncFileSystem() const {
    const int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::syncfs(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace sdk::cloud::emulator_detail
