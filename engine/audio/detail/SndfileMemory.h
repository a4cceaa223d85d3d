#pragma once
// libsndfile's virtual I/O over a byte buffer in memory: reading a sound from a bundle's bytes, writing
// one into a growing buffer. Thread safety: one buffer per open file.

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace engine::detail {

class SndfileMemory {
public:
    // Reads bytes (which must outlive the open file).
    explicit SndfileMemory(std::string_view bytes) : view_(bytes), writing_(false) {}
    // Writes into an empty buffer (see written()).
    SndfileMemory() : writing_(true) {}

    static SF_VIRTUAL_IO& Io() {
        static SF_VIRTUAL_IO io{&Length, &Seek, &Read, &Write, &Tell};
        return io;
    }
    std::string& written() { return owned_; }

private:
    std::string_view Bytes() const { return writing() ? std::string_view(owned_) : view_; }
    bool writing() const { return writing_; }

    static SndfileMemory& Of(void* user) { return *static_cast<SndfileMemory*>(user); }
    static sf_count_t Length(void* user) { return static_cast<sf_count_t>(Of(user).Bytes().size()); }
    static sf_count_t Seek(sf_count_t offset, int whence, void* user) {
        SndfileMemory& m = Of(user);
        const auto size = static_cast<sf_count_t>(m.Bytes().size());
        const sf_count_t to = whence == SEEK_SET   ? offset
                              : whence == SEEK_CUR ? m.at_ + offset
                                                   : size + offset;
        // A reader stays inside its bytes; a writer may seek past the end (the gap is filled on write).
        m.at_ = m.writing() ? std::max<sf_count_t>(to, 0) : std::clamp<sf_count_t>(to, 0, size);
        return m.at_;
    }
    static sf_count_t Read(void* out, sf_count_t count, void* user) {
        SndfileMemory& m = Of(user);
        const std::string_view bytes = m.Bytes();
        const sf_count_t left = std::max<sf_count_t>(static_cast<sf_count_t>(bytes.size()) - m.at_, 0);
        const sf_count_t n = std::clamp<sf_count_t>(count, 0, left);
        if (n > 0) std::memcpy(out, bytes.data() + m.at_, static_cast<size_t>(n));
        m.at_ += n;
        return n;
    }
    static sf_count_t Write(const void* data, sf_count_t count, void* user) {
        SndfileMemory& m = Of(user);
        if (!m.writing() || count <= 0) return 0;
        const auto end = static_cast<std::size_t>(m.at_ + count);
        if (m.owned_.size() < end) m.owned_.resize(end);
        std::memcpy(m.owned_.data() + m.at_, data, static_cast<size_t>(count));
        m.at_ += count;
        return count;
    }
    static sf_count_t Tell(void* user) { return Of(user).at_; }

    std::string_view view_;
    bool writing_;
    std::string owned_;
    sf_count_t at_ = 0;
};

}  // namespace engine::detail
