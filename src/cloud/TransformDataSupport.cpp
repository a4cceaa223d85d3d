/*
 * Turns the JSON form of a pose record into names, vectors, quaternions and versions, and back
 * again. A RecordReader is made over one object and asked for its keys in turn; Find looks each
 * key up, and the first problem goes through Fail into error_, after which Find returns null and
 * later reads give defaults. A caller can therefore read all its fields without checks and test
 * ok() once, before it uses the values. The Write functions fill the same keys from live values.
 */
#include "cloud/TransformDataSupport.h"

#include <cmath>
#include <limits>
#include <utility>

namespace vellora::detail {

namespace {

constexpr std::string_view kClone = "(Clone)";

// As the other devices' runtime converts a double to a 32-bit integer: half to even, and values that
// round outside the range are refused.
std::optional<std::int32_t> RoundToInt32(double value) {
    // Both bounds follow from half to even: -2147483648.5 rounds to the even -2147483648, which
    // fits, while 2147483647.5 would round to 2147483648, which does not. The test is negated so
    // that NaN, for which both comparisons are false, is refused too.
    if (!(value >= -2147483648.5 && value < 2147483647.5)) return std::nullopt;
    const double floor = std::floor(value);
    const double diff = value - floor;
    double rounded = floor;
    // 2.5 has the even floor 2 and stays 2; 3.5 has floor 3 and goes to 4; -2.5 has floor -3,
    // where fmod gives -1, and goes to -2.
    if (diff > 0.5 || (diff == 0.5 && std::fmod(floor, 2.0) != 0.0)) rounded = floor + 1.0;
    return static_cast<std::int32_t>(rounded);
}

}  // namespace

std::string RemoveClone(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    std::size_t from = 0;
    // The search resumes behind each match in the original text, so a marker formed by a deletion
    // stays: "a(Clo(Clone)ne)" gives "a(Clone)".
    for (std::size_t at = name.find(kClone); at != std::string_view::npos; at = name.find(kClone, from)) {
        out.append(name.substr(from, at - from));
        from = at + kClone.size();
    }
    out.append(name.substr(from));
    return out;
}

// Only a reference to info is kept, so the object must outlive the reader.
RecordReader::RecordReader(const engine::Json& info, std::string context)
    : info_(info), context_(std::move(context)) {
    if (!info_.is_object()) {
        error_ = context_ + ": expected an object, found " + info_.type_name();
    }
}

const engine::Json* RecordReader::Find(const char* key) {
    if (!ok()) return nullptr;
    const auto it = info_.find(key);
    if (it == info_.end()) {
        Fail(key, "is missing");
        return nullptr;
    }
    return &*it;
}

void RecordReader::Fail(const char* key, const std::string& why) {
    if (ok()) error_ = context_ + ": key '" + key + "' " + why;
}

std::optional<std::string> RecordReader::String(const char* key) {
    const engine::Json* value = Find(key);
    // A null value leaves the reader ok, unlike a missing key, which Find has already recorded as
    // a failure.
    if (value == nullptr || value->is_null()) return std::nullopt;
    if (!value->is_string()) {
        Fail(key, std::string("is not a string (") + value->type_name() + ")");
        return std::nullopt;
    }
    return value->get<std::string>();
}

float RecordReader::Float(const char* key) {
    const engine::Json* value = Find(key);
    if (value == nullptr) return 0.0f;
    switch (value->type()) {
        case engine::Json::value_t::number_integer:
            return static_cast<float>(value->get<std::int64_t>());
        case engine::Json::value_t::number_unsigned:
            return static_cast<float>(value->get<std::uint64_t>());
        case engine::Json::value_t::number_float:
            return static_cast<float>(value->get<double>());
        // Other text, even "1.5", falls out of the switch to the failure below.
        case engine::Json::value_t::string: {
            const auto& text = value->get_ref<const std::string&>();
            if (text == "NaN") return std::numeric_limits<float>::quiet_NaN();
            if (text == "Infinity") return std::numeric_limits<float>::infinity();
            if (text == "-Infinity") return -std::numeric_limits<float>::infinity();
            break;
        }
        default:
            break;
    }
    Fail(key, std::string("is not a number (") + value->type_name() + ")");
    return 0.0f;
}

std::int32_t RecordReader::Int32(const char* key) {
    const engine::Json* value = Find(key);
    if (value == nullptr) return 0;
    std::optional<std::int32_t> result;
    switch (value->type()) {
        case engine::Json::value_t::number_integer: {
            const auto v = value->get<std::int64_t>();
            if (v >= std::numeric_limits<std::int32_t>::min() &&
                v <= std::numeric_limits<std::int32_t>::max()) {
                result = static_cast<std::int32_t>(v);
            }
            break;
        }
        case engine::Json::value_t::number_unsigned: {
            const auto v = value->get<std::uint64_t>();
            if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
                result = static_cast<std::int32_t>(v);
            }
            break;
        }
        case engine::Json::value_t::number_float:
            result = RoundToInt32(value->get<double>());
            break;
        default:
            Fail(key, std::string("is not a number (") + value->type_name() + ")");
            return 0;
    }
    if (!result) {
        Fail(key, "is outside the 32-bit integer range (" + value->dump() + ")");
        return 0;
    }
    return *result;
}

engine::Vector3 RecordReader::Vector(std::string_view prefix) {
    const std::string base(prefix);
    const float x = Float((base + "_x").c_str());
    const float y = Float((base + "_y").c_str());
    const float z = Float((base + "_z").c_str());
    return {x, y, z};
}

engine::Quaternion RecordReader::EulerRotation() {
    const engine::Vector3 degrees = Vector("rotation");
    // Angles from a failed read are partly defaults, so they are not turned into a rotation.
    if (!ok()) return engine::Quaternion::identity();
    return engine::Quaternion::Euler(degrees);
}

void WriteString(engine::Json& info, const char* key, const std::optional<std::string>& value) {
    info[key] = value ? engine::Json(*value) : engine::Json(nullptr);
}

void WriteFloat(engine::Json& info, const char* key, float value) {
    // Widening float to double loses nothing, so the reader's narrowing gives back the same finite
    // value.
    info[key] = static_cast<double>(value);
}

void WriteVector(engine::Json& info, std::string_view prefix, const engine::Vector3& value) {
    const std::string base(prefix);
    WriteFloat(info, (base + "_x").c_str(), value.x);
    WriteFloat(info, (base + "_y").c_str(), value.y);
    WriteFloat(info, (base + "_z").c_str(), value.z);
}

void WriteEulerRotation(engine::Json& info, const engine::Quaternion& rotation) {
    WriteVector(info, "rotation", rotation.eulerAngles());
}

bool SameExactly(const engine::Vector3& a, const engine::Vector3& b) {
    // NaN equals nothing, itself included, so a vector holding one differs even from its own copy.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool SameExactly(const engine::Quaternion& a, const engine::Quaternion& b) {
    // q and -q turn an object the same way but count as different here.
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

std::int32_t NextVersion(std::int32_t version) {
    return version == std::numeric_limits<std::int32_t>::max() ? version : version + 1;
}

}  // namespace vellora::detail
