/*
 * Keeps computed marker features in files and hands them back when the same image comes again with
 * the same options. Get turns the image into a key, claims that key in preparing_, tries Load, and
 * on a miss runs the caller's prepare and passes the result to Store. Payload and FromPayload
 * mirror each other for the target's data, while Store and Load write and check the header and
 * checksum around it, so a change on one side needs its match on the other. The mutex guards only
 * preparing_ and counts_; disk work and preparing run unlocked, so different images proceed side
 * by side.
 */
#include "sdk/ar/MarkerFeatureCache.h"

#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <opencv2/core/version.hpp>

#include <atomic>
#include <cstring>
#include <sstream>

#include "engine/io/Files.h"
#include "engine/services/Debug.h"
#include "sdk/ar/detail/TargetStore.h"

namespace sdk::ar {

namespace {

constexpr char kMagic[4] = {'V', 'M', 'F', 'C'};
constexpr std::size_t kDigest = 32;

// b is hashed straight after a with nothing marking the join, so the digest is that of the joined
// bytes, or of a alone when b is left out.
std::string Sha256(std::string_view a, std::string_view b = {}) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    EVP_DigestUpdate(ctx, a.data(), a.size());
    EVP_DigestUpdate(ctx, b.data(), b.size());
    EVP_DigestFinal_ex(ctx, out, &length);
    EVP_MD_CTX_free(ctx);
    return std::string(reinterpret_cast<const char*>(out), length);
}

// The loop variable is unsigned because bytes from 0x80 up would index kDigits negatively where
// char is signed. Byte 0xa7 gives "a7": 0xa7 >> 4 is 10, 0xa7 & 15 is 7.
std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// Every option that changes what TargetDatabase::Prepare computes, and the library that computes it.
std::string OptionsText(const TrackingOptions& o) {
    std::ostringstream s;
    // Nine significant digits tell any two floats apart; the default six would print 0.1234567 and
    // 0.1234568 alike and give both the same key.
    s.precision(9);
    s << "vellora marker features " << MarkerFeatureCache::kFormatVersion << "; opencv " << CV_VERSION
      << "; side " << o.targetMaxSide << " features " << o.targetFeatures << " grid " << o.targetGrid
      << " levels " << o.targetLevels << " edge " << o.targetEdge << " scale " << o.scaleFactor << "; views "
      << o.simulatedTilt << " " << o.simulatedRotations << " " << o.simulatedFeatures << " steep "
      << o.simulatedSteepTilt << " " << o.simulatedSteepFeatures << "; kept " << o.keptImageSide << " "
      << o.keptImageBytes << "\n";
    return s.str();
}

// Copies raw bytes, so T must be trivially copyable, and its width and byte order become part of
// the file format.
template <typename T>
void Put(std::string& out, const T& v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Keeps at <= in.size(), so the subtraction in the bounds checks cannot wrap. A read that does not
// fit changes neither at nor the output. memcpy is used because values may sit at unaligned
// offsets.
struct Reader {
    std::string_view in;
    std::size_t at = 0;
    template <typename T>
    bool Get(T& v) {
        if (in.size() - at < sizeof v) return false;
        std::memcpy(&v, in.data() + at, sizeof v);
        at += sizeof v;
        return true;
    }
    bool Bytes(void* out, std::size_t n) {
        if (in.size() - at < n) return false;
        std::memcpy(out, in.data() + at, n);
        at += n;
        return true;
    }
};

// Only the number of points is stored, and FromPayload reads as many descriptors, so both vectors
// must have the same length. Name, id and physical width are left out: they belong to the caller,
// and Get fills them in.
std::string Payload(const detail::Target& t) {
    std::string p;
    Put(p, std::int32_t(t.info.imageWidth));
    Put(p, std::int32_t(t.info.imageHeight));
    Put(p, std::int32_t(t.info.features));
    Put(p, t.imageScale);
    Put(p, std::uint32_t(t.features.points.size()));
    p.append(reinterpret_cast<const char*>(t.features.points.data()),
             t.features.points.size() * sizeof(engine::Vector2));
    p.append(reinterpret_cast<const char*>(t.features.descriptors.data()),
             t.features.descriptors.size() * sizeof(detail::Descriptor));
    Put(p, std::uint32_t(t.keptImage.size()));
    p.append(reinterpret_cast<const char*>(t.keptImage.data()), t.keptImage.size());
    return p;
}

// Null with the reason when the payload is not one Payload wrote.
std::shared_ptr<detail::Target> FromPayload(std::string_view payload, std::string* why) {
    auto t = std::make_shared<detail::Target>();
    Reader r{payload};
    std::int32_t width = 0, height = 0, features = 0;
    std::uint32_t points = 0, kept = 0;
    if (!r.Get(width) || !r.Get(height) || !r.Get(features) || !r.Get(t->imageScale) || !r.Get(points)) {
        *why = "cut short";
        return nullptr;
    }
    // Checked before the resizes, so a wrong count cannot ask for a huge allocation. The scale
    // test is written as a negation so that NaN is refused too.
    if (width <= 0 || height <= 0 || features <= 0 || points < std::uint32_t(features) ||
        points > detail::LshIndex::kMaxFeatures || !(t->imageScale > 0 && t->imageScale <= 1)) {
        *why = "implausible sizes";
        return nullptr;
    }
    t->features.points.resize(points);
    t->features.descriptors.resize(points);
    if (!r.Bytes(t->features.points.data(), points * sizeof(engine::Vector2)) ||
        !r.Bytes(t->features.descriptors.data(), points * sizeof(detail::Descriptor)) || !r.Get(kept) ||
        payload.size() - r.at != kept) {
        *why = "cut short";
        return nullptr;
    }
    t->keptImage.assign(payload.begin() + static_cast<std::ptrdiff_t>(r.at), payload.end());
    t->info.imageWidth = width;
    t->info.imageHeight = height;
    t->info.features = features;
    return t;
}

// Shared by all caches in the process, since Store runs without the mutex.
std::atomic<unsigned> tempCounter{0};

}  // namespace

MarkerFeatureCache::MarkerFeatureCache(std::filesystem::path folder, const TrackingOptions& options)
    : folder_(std::move(folder)), optionsText_(OptionsText(options)) {}

std::string MarkerFeatureCache::KeyOf(std::string_view imageBytes) const {
    return Hex(Sha256(optionsText_, imageBytes));
}

MarkerFeatureCache::Counts MarkerFeatureCache::counts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

Result<TargetDatabase::Prepared> MarkerFeatureCache::Get(std::string_view imageBytes, const std::string& name,
                                                         float physicalWidth, const PrepareFn& prepare) {
    using R = Result<TargetDatabase::Prepared>;
    const std::string key = KeyOf(imageBytes);
    auto named = [&](std::shared_ptr<detail::Target> t) {
        t->info.id = 0;
        t->info.name = name;
        t->info.physicalWidth = physicalWidth;
        return R::Ok(TargetDatabase::Prepared{std::move(t)});
    };
    {
        // The same image already under way on another thread: its entry is on disk when it is done.
        std::unique_lock lock(mutex_);
        // Claiming the key under the same lock as the wait lets just one waiter through at a time.
        // If the thread before it failed to prepare or store, that waiter finds no file and
        // prepares the image itself.
        done_.wait(lock, [&] { return !preparing_.contains(key); });
        preparing_.insert(key);
    }
    // Frees the key on every way out, exceptions included; otherwise later calls for this image
    // would wait forever. All waiters are woken because they share one condition variable but may
    // wait for different keys.
    struct Release {
        MarkerFeatureCache* self;
        const std::string& key;
        ~Release() {
            {
                std::lock_guard lock(self->mutex_);
                self->preparing_.erase(key);
            }
            self->done_.notify_all();
        }
    } release{this, key};
    if (auto cached = Load(key)) {
        // Must be released before release's destructor locks the same mutex; the inner scope sees
        // to that.
        std::lock_guard lock(mutex_);
        ++counts_.fromDisk;
        return named(std::move(cached));
    }
    R made = prepare();
    if (!made) return made;
    Store(key, *made->target);
    {
        std::lock_guard lock(mutex_);
        ++counts_.prepared;
    }
    return named(made.value->target);
}

std::shared_ptr<detail::Target> MarkerFeatureCache::Load(const std::string& key) {
    const std::filesystem::path file = FileOf(key);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return nullptr;
    const std::optional<std::string> bytes = engine::ReadFileBytes(file);
    std::string why;
    std::shared_ptr<detail::Target> target;
    if (!bytes) {
        why = "unreadable";
    } else {
        // Header: 4 bytes magic, 4 version, 32 raw key, 8 payload size, 48 in all. With a
        // 1000-byte payload the file has 1080 bytes, and the 1032 after the header must equal 1000
        // + 32 for the checksum.
        Reader r{*bytes};
        char magic[4];
        std::uint32_t version = 0;
        std::string storedKey(kDigest, '\0');
        std::uint64_t size = 0;
        if (!r.Bytes(magic, 4) || std::memcmp(magic, kMagic, 4) != 0) {
            why = "not a feature file";
        } else if (!r.Get(version) || version != kFormatVersion) {
            why = "another format version";
        } else if (!r.Bytes(storedKey.data(), kDigest) || !r.Get(size) ||
                   bytes->size() - r.at != size + kDigest) {
            why = "cut short";
        } else if (Hex(storedKey) != key) {
            why = "another image's entry";
        } else {
            const std::string_view payload = std::string_view(*bytes).substr(r.at, size);
            if (Sha256(payload) != std::string_view(*bytes).substr(r.at + size)) {
                why = "checksum mismatch";
            } else {
                target = FromPayload(payload, &why);
            }
        }
    }
    // A damaged file stays in place until Store renames a new one over it. A missing file returned
    // earlier and is not counted as damaged.
    if (target) return target;
    engine::Debug::LogWarning("[MarkerFeatureCache] damaged entry " + file.string() + " (" + why +
                              ") ignored; prepared again");
    std::lock_guard lock(mutex_);
    ++counts_.damaged;
    return nullptr;
}

void MarkerFeatureCache::Store(const std::string& key, const detail::Target& target) {
    const std::string payload = Payload(target);
    std::string file(kMagic, 4);
    Put(file, kFormatVersion);
    std::string rawKey;
    // Turns the 64 hex digits back into the 32 bytes Load expects: "a7" parses to 167, the byte
    // 0xa7.
    for (std::size_t i = 0; i + 1 < key.size(); i += 2)
        rawKey += char(std::stoi(key.substr(i, 2), nullptr, 16));
    file += rawKey;
    Put(file, std::uint64_t(payload.size()));
    file += payload;
    file += Sha256(payload);

    // Temporary file and rename, unsynced: a cache entry torn by a crash fails its checksum next time.
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    const std::filesystem::path path = FileOf(key);
    std::filesystem::path temp = path;
    // The process id keeps processes sharing the folder apart, the counter threads within one.
    // Being beside the final file, the temporary one can be renamed without crossing file systems.
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(tempCounter++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    // write may take only part of the data, so the loop goes on from what was accepted.
    for (std::size_t written = 0; ok && written < file.size();) {
        const ssize_t n = ::write(fd, file.data() + written, file.size() - written);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) written += static_cast<std::size_t>(n);
    }
    // close comes first in the condition so that the descriptor is closed even after a failed
    // write.
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        engine::Debug::LogWarning("[MarkerFeatureCache] cannot store " + path.string() +
                                  ": the marker is prepared again next time");
    }
}

}  // namespace sdk::ar
