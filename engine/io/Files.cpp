/*
 * Replaces, sets aside and reads whole files, reporting failure through the return value and,
 * except when reading, an optional reason. The writer fills a uniquely named temporary beside the
 * target and renames it only once every byte is flushed; later failures delete that temporary.
 */
#include "engine/io/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace engine {

namespace {
// Reads errno, so call it before close or unlink, which may overwrite the cause.
bool Fail(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
}
std::atomic<unsigned> tempCounter{0};
}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string* error,
                         unsigned mode) {
    std::error_code ec;
    // A bare file name has no parent, and there is then no folder to create.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        if (error) *error = "cannot create folder " + path.parent_path().string() + ": " + ec.message();
        return false;
    }
    std::filesystem::path temp = path;
    // The process id separates processes and the atomic counter separates calls within one, so two
    // writers do not share a temporary.
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(tempCounter++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) return Fail(error, "cannot create " + temp.string());
    std::size_t written = 0;
    // write may take fewer bytes than asked: if 4 of 10 go through, the next pass sends 6 from
    // offset 4. Empty input skips the loop and gives an empty file.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(error, "cannot write " + temp.string());
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        Fail(error, "cannot flush " + temp.string());
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    // The umask may have narrowed the bits; a private file must not end up wider than asked.
    ::fchmod(fd, static_cast<mode_t>(mode));
    ::close(fd);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        Fail(error, "cannot replace " + path.string());
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::optional<std::filesystem::path> KeepCorruptCopy(const std::filesystem::path& path, std::string* error) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    localtime_r(&now, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
    std::filesystem::path aside = path;
    aside += std::string(".corrupt-") + stamp;
    std::error_code ec;
    // A second copy within the same second gets "-2", a third "-3". If exists fails it returns
    // false, which ends the loop and leaves the rename to report the trouble.
    for (int n = 2; std::filesystem::exists(aside, ec); ++n) {
        aside = path;
        aside += std::string(".corrupt-") + stamp + "-" + std::to_string(n);
    }
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        if (error) *error = ec.message();
        return std::nullopt;
    }
    return aside;
}

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    // Only the input stream is checked: an empty file sets the output's fail bit, yet must give an
    // empty string, not nullopt.
    if (in.bad()) return std::nullopt;
    return std::move(out).str();
}

}  // namespace engine
