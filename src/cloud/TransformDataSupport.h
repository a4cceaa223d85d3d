#pragma once
// Pieces shared by the transform records: the "(Clone)" rule for names, and reading and writing the
// pose keys of their JSON objects. Not meant for code outside the records.
//
// Thread safety: pure functions and a reader over a caller's value, any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/json/Json.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace vellora::detail {

// Every "(Clone)" deleted, left to right, in one pass: "a(Clone)(Clone)" gives "a".
std::string RemoveClone(std::string_view name);

// Reads the required keys of one record object. The first failure is kept (with context, such as
// "ChildTransformDatas[2]") and makes every later read return a default.
class RecordReader {
public:
    RecordReader(const engine::Json& info, std::string context);

    // A string, or absent for null.
    std::optional<std::string> String(const char* key);
    // A number in integer or decimal form (or the serializer's "NaN", "Infinity", "-Infinity").
    float Float(const char* key);
    // An integer, or a decimal rounded half to even, within 32 bits.
    std::int32_t Int32(const char* key);
    // prefix + "_x", "_y", "_z".
    engine::Vector3 Vector(std::string_view prefix);
    // "rotation_x", "rotation_y", "rotation_z" in degrees, turned into a quaternion.
    engine::Quaternion EulerRotation();

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

private:
    const engine::Json* Find(const char* key);
    void Fail(const char* key, const std::string& why);

    const engine::Json& info_;
    std::string context_;
    std::string error_;
};

// The writer's side of the same keys.
void WriteString(engine::Json& info, const char* key, const std::optional<std::string>& value);
void WriteFloat(engine::Json& info, const char* key, float value);
void WriteVector(engine::Json& info, std::string_view prefix, const engine::Vector3& value);
// Euler degrees, each in [0, 360).
void WriteEulerRotation(engine::Json& info, const engine::Quaternion& rotation);

// Exact float equality, component by component (the engine's own == is approximate).
bool SameExactly(const engine::Vector3& a, const engine::Vector3& b);
bool SameExactly(const engine::Quaternion& a, const engine::Quaternion& b);

// Version + 1 that stays at the maximum instead of wrapping, so versions never go down.
std::int32_t NextVersion(std::int32_t version);

}  // namespace vellora::detail
