/*
 * Converts the target list between JSON text and a vector of entries. Reading checks the outer
 * structure strictly and stops at the first fault, while the fields inside an entry are left to
 * the lenient entry constructor. Writing collects the entries' objects in an array and prints it
 * through JsonWriter.
 */
#include "cloud/TargetTransformDataFormat.h"

#include "cloud/JsonWriter.h"
#include "engine/json/Json.h"

namespace vellora {

std::optional<TargetTransformDataFormat> TargetTransformDataFormat::DeserializeObject(std::string_view json,
                                                                                      std::string* error) {
    auto fail = [&](std::string why) -> std::optional<TargetTransformDataFormat> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    std::string reason;
    const std::optional<engine::Json> document = engine::ParseJson(json, &reason);
    if (!document) return fail("not JSON: " + reason);
    if (!document->is_object())
        return fail(std::string("expected an object, found ") + document->type_name());

    TargetTransformDataFormat format;
    const auto targets = document->find("targets");
    if (targets == document->end() || targets->is_null()) return format;
    if (!targets->is_array())
        return fail(std::string("targets: expected an array, found ") + targets->type_name());
    for (std::size_t i = 0; i < targets->size(); ++i) {
        const engine::Json& entry = (*targets)[i];
        if (entry.is_null()) continue;
        if (!entry.is_object()) {
            // One bad entry rejects the whole list. Skipped nulls still count in the index: [null,
            // 5] reports targets[1].
            return fail("targets[" + std::to_string(i) + "]: expected an object, found " + entry.type_name());
        }
        format.targets.emplace_back(entry);
    }
    return format;
}

std::string TargetTransformDataFormat::ToJson() const {
    // Starting from an array makes an empty list print as {"targets":[]} rather than null.
    engine::Json array = engine::Json::array();
    for (const auto& target : targets) array.push_back(target.GetObjectData());
    engine::Json document = engine::Json::object();
    document["targets"] = std::move(array);
    return JsonWriter::Write(document);
}

}  // namespace vellora
