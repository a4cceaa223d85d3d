/*
 * Holds three strings and converts them to and from a JSON object. Reading goes through
 * GetSafeValue, which swaps an unusable value for the default passed to it, so an entry always
 * ends up with three strings; ReadableReason and WantedTypeName serve the warning it logs on a
 * failed conversion.
 */
#include "cloud/TargetTransformData.h"

#include <type_traits>
#include <utility>

#include "engine/services/Debug.h"

namespace vellora {

namespace {

// The wanted type in the words the library uses for stored values.
template <typename T>
constexpr const char* WantedTypeName() {
    if constexpr (std::is_same_v<T, std::string>) {
        return "string";
    } else if constexpr (std::is_same_v<T, bool>) {
        return "boolean";
    } else {
        // Stops an unsupported T at compile time instead of calling it a number in the warning.
        static_assert(std::is_arithmetic_v<T>, "GetSafeValue reads strings, booleans and numbers");
        return "number";
    }
}

// "[json.exception.type_error.302] type must be string, but is number" without the bracketed code.
std::string ReadableReason(const char* what) {
    std::string_view text(what);
    if (!text.empty() && text.front() == '[') {
        const auto end = text.find("] ");
        // Skips the two characters of the mark as well; a text without it is kept whole.
        if (end != std::string_view::npos) text.remove_prefix(end + 2);
    }
    return std::string(text);
}

}  // namespace

TargetTransformData::TargetTransformData(std::string name, std::string filePath, const engine::Vector3&,
                                         const engine::Quaternion&, const engine::Vector3&,
                                         std::string assetBundleName)
    : name_(std::move(name)), filePath_(std::move(filePath)), assetBundleName_(std::move(assetBundleName)) {}

TargetTransformData::TargetTransformData(const engine::Json& info)
    : name_(GetSafeValue<std::string>(info, "name", "default_Name")),
      filePath_(GetSafeValue<std::string>(info, "filePath", "default_Path")),
      assetBundleName_(GetSafeValue<std::string>(info, "assetBundleName", "default_Bundle")) {}

engine::Json TargetTransformData::GetObjectData() const {
    engine::Json info = engine::Json::object();
    info["name"] = name_;
    info["filePath"] = filePath_;
    info["assetBundleName"] = assetBundleName_;
    return info;
}

template <typename T>
T TargetTransformData::GetSafeValue(const engine::Json& info, std::string_view key, T defaultValue) {
    // Anything but an object, null included, yields the default with no warning.
    if (!info.is_object()) return defaultValue;
    for (auto it = info.begin(); it != info.end(); ++it) {
        if (it.key() != key) continue;
        try {
            // get throws for a mismatched type, so a name of 5 or null logs a warning and becomes
            // default_Name.
            return it.value().template get<T>();
        } catch (const engine::JsonError& e) {
            engine::Debug::LogWarning("Failed to cast key '" + std::string(key) + "' (" +
                                      it.value().type_name() + " \u2192 " + WantedTypeName<T>() +
                                      "): " + ReadableReason(e.what()));
            // No later entry is tried after a failed conversion.
            return defaultValue;
        }
    }
    return defaultValue;
}

}  // namespace vellora
