/*
 * Turns JSON text into a value tree in one pass of the library's event parser. Parse hands the
 * parser a builder, whose handlers pass finished values and new containers to Add, and Add hangs
 * them in the place the current state names: the root, the end of the open array, or the member
 * chosen by the last key. The builder keeps a parse failure's text until Parse copies it out.
 */
#include "cloud/JsonReader.h"

#include <charconv>
#include <system_error>
#include <utility>
#include <vector>

namespace vellora {

namespace {

// Builds the value from the parser's events, as the library's own builder does, except for decimals.
class Float32Builder {
public:
    using Json = engine::Json;

    bool null() { return Add(Json(nullptr)) != nullptr; }
    bool boolean(bool value) { return Add(Json(value)) != nullptr; }
    bool number_integer(Json::number_integer_t value) { return Add(Json(value)) != nullptr; }
    bool number_unsigned(Json::number_unsigned_t value) { return Add(Json(value)) != nullptr; }
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        float single = static_cast<float>(value);  // out of range: the double's own infinity or zero
        float parsed = 0.0f;
        // For 1e39 from_chars reports an out-of-range result, so the test below fails and single
        // keeps the cast's infinity rather than parsed's 0. The end pointer must also match, so a
        // partly read text is not taken.
        const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
        if (result.ec == std::errc() && result.ptr == text.data() + text.size()) single = parsed;
        return Add(Json(static_cast<double>(single))) != nullptr;
    }
    bool string(Json::string_t& value) { return Add(Json(std::move(value))) != nullptr; }
    bool binary(Json::binary_t& value) { return Add(Json(std::move(value))) != nullptr; }
    bool start_object(std::size_t) {
        // Add runs first, while the parent is still on top, so the new container is attached there
        // before it becomes the top itself.
        stack_.push_back(Add(Json::object()));
        return true;
    }
    bool key(Json::string_t& key) {
        // Creates the member as null, or finds it when the key repeats, so {"a":1,"a":2} ends with
        // 2.
        member_ = &(*stack_.back())[key];
        return true;
    }
    bool end_object() {
        stack_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        stack_.push_back(Add(Json::array()));
        return true;
    }
    bool end_array() {
        stack_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const engine::JsonError& error) {
        error_ = error.what();
        return false;
    }

    Json& root() { return root_; }
    const std::string& error() const { return error_; }

private:
    // Containers do not grow while a child is being built, so the pointers on the stack stay valid.
    Json* Add(Json value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        if (stack_.back()->is_array()) {
            stack_.back()->push_back(std::move(value));
            return &stack_.back()->back();
        }
        *member_ = std::move(value);
        return member_;
    }

    Json root_;
    std::vector<Json*> stack_;
    Json* member_ = nullptr;
    std::string error_;
};

}  // namespace

std::optional<engine::Json> JsonReader::Parse(std::string_view text, std::string* error) {
    Float32Builder builder;
    bool ok = false;
    try {
        ok = engine::Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const engine::JsonError& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
    if (!ok) {
        if (error) *error = builder.error();
        return std::nullopt;
    }
    // root() returns a reference, so without the move the whole tree would be copied.
    return std::move(builder.root());
}

}  // namespace vellora
