/*
 * Puts bytes or an existing file into a folder under a name no other file holds. WriteNewFile
 * writes a hidden file with WriteTemp and passes it to LinkToFreeName; MoveToNewFile first links
 * the source itself and uses WriteNewFile only when a link is not possible. The hidden file lies
 * in the target folder because hard links cannot cross file systems. Expected failures return
 * nullopt, with the reason in error unless that is null.
 */
#include "sdk/gallery/detail/NewFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace sdk::gallery::detail {

namespace fs = std::filesystem;

namespace {

// Reads errno, so it has to run before any cleanup such as close or unlink, which may overwrite
// it.
std::string Reason(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// n 0 is the name as given. Only the last extension is split off: "a.tar.gz" with n 2 becomes
// "a.tar (2).gz".
fs::path Candidate(const fs::path& dir, const std::string& name, int n) {
    if (n == 0) return dir / name;
    const fs::path plain(name);
    return dir / (plain.stem().string() + " (" + std::to_string(n) + ")" + plain.extension().string());
}

// Links temp to the first free name in dir and removes temp.
std::optional<fs::path> LinkToFreeName(const fs::path& temp, const fs::path& dir, const std::string& name,
                                       std::string* error) {
    // The bound makes the search end: the plain name, then " (1)" to " (9999)". The temporary file
    // is removed on each way out.
    for (int n = 0; n < 10000; ++n) {
        const fs::path target = Candidate(dir, name, n);
        // After the link both names refer to the same file, so dropping the temporary one leaves
        // the data under target.
        if (::link(temp.c_str(), target.c_str()) == 0) {
            ::unlink(temp.c_str());
            return target;
        }
        // Only a taken name is worth another number; other errors would most likely come back for
        // each one.
        if (errno != EEXIST) {
            if (error) *error = Reason("cannot name " + target.string());
            ::unlink(temp.c_str());
            return std::nullopt;
        }
    }
    if (error) *error = "no free name for " + name + " in " + dir.string();
    ::unlink(temp.c_str());
    return std::nullopt;
}

// A hidden, synced file in dir holding bytes; its path, or nullopt.
std::optional<fs::path> WriteTemp(const fs::path& dir, std::string_view bytes, std::string* error) {
    // mkstemp fills in the X characters in place, so from here on pattern holds the real name used
    // for messages, removal and the result.
    std::string pattern = (dir / ".saving-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        if (error) *error = Reason("cannot write in " + dir.string());
        return std::nullopt;
    }
    size_t written = 0;
    while (written < bytes.size()) {
        // write may take fewer bytes than asked: with 10 bytes and 4 taken, the next call offers
        // the remaining 6. Empty input skips the loop and gives an empty file.
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (error) *error = Reason("cannot write " + pattern);
            ::close(fd);
            ::unlink(pattern.c_str());
            return std::nullopt;
        }
        written += static_cast<size_t>(n);
    }
    ::fchmod(fd, 0644);
    // The data has to be on disk before LinkToFreeName gives it a real name. The mode set just
    // before widens the owner-only access mkstemp gives.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        if (error) *error = Reason("cannot sync " + pattern);
        ::unlink(pattern.c_str());
        return std::nullopt;
    }
    return fs::path(pattern);
}

bool MakeDir(const fs::path& dir, std::string* error) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    // An error does not matter if the folder is there anyway, for instance because another process
    // made it meanwhile.
    if (ec && !fs::is_directory(dir)) {
        if (error) *error = "cannot create " + dir.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace

// A NUL would cut the name short at c_str(), so the file would get another name than the one
// checked.
bool IsPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::optional<fs::path> WriteNewFile(const fs::path& dir, const std::string& name, std::string_view bytes,
                                     std::string* error) {
    if (!IsPlainFileName(name)) {
        if (error) *error = "not a file name: '" + name + "'";
        return std::nullopt;
    }
    if (!MakeDir(dir, error)) return std::nullopt;
    auto temp = WriteTemp(dir, bytes, error);
    if (!temp) return std::nullopt;
    // LinkToFreeName takes over the temporary file and removes it even on failure, so no cleanup
    // is needed here.
    return LinkToFreeName(*temp, dir, name, error);
}

std::optional<fs::path> MoveToNewFile(const fs::path& source, const fs::path& dir, const std::string& name,
                                      std::string* error) {
    if (!IsPlainFileName(name)) {
        if (error) *error = "not a file name: '" + name + "'";
        return std::nullopt;
    }
    // Checked before MakeDir, so a missing source does not leave a new empty folder behind.
    if (!fs::is_regular_file(source)) {
        if (error) *error = "no file at " + source.string();
        return std::nullopt;
    }
    if (!MakeDir(dir, error)) return std::nullopt;
    // Same disk: a second name for the very bytes, then the first one goes.
    for (int n = 0; n < 10000; ++n) {
        const fs::path target = Candidate(dir, name, n);
        if (::link(source.c_str(), target.c_str()) == 0) {
            ::unlink(source.c_str());
            return target;
        }
        if (errno == EEXIST) continue;
        // EXDEV means another file system and EPERM is typical of one without hard links; both
        // lead to the copy below. Other errors end the move with the source still in place.
        if (errno != EXDEV && errno != EPERM) {
            if (error) *error = Reason("cannot move " + source.string());
            return std::nullopt;
        }
        break;
    }
    std::ifstream in(source, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A source that could not be opened is caught here; otherwise its empty string would be saved
    // as an empty file.
    if (!in.good() && !in.eof()) {
        if (error) *error = "cannot read " + source.string();
        return std::nullopt;
    }
    auto moved = WriteNewFile(dir, name, bytes, error);
    // The source goes only once the copy is synced and named, so a failed copy loses nothing.
    if (moved) ::unlink(source.c_str());
    return moved;
}

}  // namespace sdk::gallery::detail
