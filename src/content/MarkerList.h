#pragma once
// Definition::MarkerList: the local record of marker image versions ("markerList.json" in the marker
// folder), one entry per marker in the order the cloud listed them when it was saved.
//
//   {"markers":[{"name":"m-bs-01","version":3}]}
//
// A version is kept untyped (a number or a text, exactly as the cloud gave it) so that later reads
// compare it by JSON value: 3 equals 3, "3" does not.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json/Json.h"

namespace vellora::Definition {

// A document whose shape is not a marker list; what() says which part.
class MarkerListFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MarkerList {
public:
    struct Marker {
        std::string name;      // marker key, no file extension
        engine::Json version;  // any JSON value
    };

    std::vector<Marker> markers;

    engine::Json ToJson() const;
    // Compact text with the three keys only.
    std::string ToJsonText() const;
    // null, or an object without "markers" (or with a null one), is an empty list. Throws
    // MarkerListFormatError for anything else that is not an array of {"name": text, "version": any}.
    static MarkerList FromJson(const engine::Json& document);
    // The same from a file's text; nullopt with the reason for text that is not JSON or not a list.
    static std::optional<MarkerList> FromJsonText(std::string_view text, std::string* error = nullptr);
};

}  // namespace vellora::Definition
