/*
 * Converts marker versions between the in-memory list and JSON, as a document or as text. Reading
 * text parses it first, then applies the same shape checks as reading a document, turning their
 * exceptions into a reason string. Entry order is kept both ways, and repeated names are not
 * merged.
 */
#include "content/MarkerList.h"

namespace vellora::Definition {

engine::Json MarkerList::ToJson() const {
    engine::Json list = engine::Json::array();
    for (const Marker& marker : markers) {
        engine::Json entry = engine::Json::object();
        entry["name"] = marker.name;
        entry["version"] = marker.version;
        list.push_back(std::move(entry));
    }
    engine::Json document = engine::Json::object();
    document["markers"] = std::move(list);
    return document;
}

std::string MarkerList::ToJsonText() const {
    // With the replace handler, a name holding invalid UTF-8 is written with substitute
    // characters; the default handler would throw instead.
    return ToJson().dump(-1, ' ', false, engine::Json::error_handler_t::replace);
}

MarkerList MarkerList::FromJson(const engine::Json& document) {
    MarkerList list;
    if (document.is_null()) return list;
    if (!document.is_object()) throw MarkerListFormatError("the marker list is not a JSON object");
    const auto found = document.find("markers");
    if (found == document.end() || found->is_null()) return list;
    if (!found->is_array()) throw MarkerListFormatError("\"markers\" is not an array");
    for (std::size_t i = 0; i < found->size(); ++i) {
        const engine::Json& entry = (*found)[i];
        const std::string where = "\"markers\"[" + std::to_string(i) + "]";
        if (!entry.is_object()) throw MarkerListFormatError(where + " is not an object");
        const auto name = entry.find("name");
        if (name == entry.end() || !name->is_string()) {
            throw MarkerListFormatError(where + ".name is missing or not a text");
        }
        const auto version = entry.find("version");
        // An entry without a version is kept with a null one, so {"name":"a"} is written back as
        // {"name":"a","version":null}.
        list.markers.push_back(
            {name->get<std::string>(), version == entry.end() ? engine::Json() : *version});
    }
    return list;
}

std::optional<MarkerList> MarkerList::FromJsonText(std::string_view text, std::string* error) {
    std::string reason;
    const std::optional<engine::Json> document = engine::ParseJson(text, &reason);
    if (!document) {
        if (error) *error = reason;
        return std::nullopt;
    }
    // A single malformed entry throws, so the caller gets nullopt rather than the entries read
    // before it.
    try {
        return FromJson(*document);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

}  // namespace vellora::Definition
