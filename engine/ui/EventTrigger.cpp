/*
 * Lets content describe an EventTrigger's entries as a JSON array of event type names. The codec
 * converts between names and enum values through one table, and Fields registers it for the
 * triggers member. Only the types pass through; the callbacks are neither read nor written.
 */
#include "engine/ui/EventTrigger.h"

#include <iterator>

#include "engine/core/GameObject.h"
#include "engine/json/Json.h"

namespace engine::ui {

namespace {

// The order must match EventTriggerType, because positions are cast to the enum and back:
// "PointerClick" is at index 4, as is EventTriggerType::PointerClick. A value added to the enum
// needs its name at the same place here.
constexpr const char* kEventNames[] = {"PointerEnter",
                                       "PointerExit",
                                       "PointerDown",
                                       "PointerUp",
                                       "PointerClick",
                                       "Drag",
                                       "Drop",
                                       "Scroll",
                                       "UpdateSelected",
                                       "Select",
                                       "Deselect",
                                       "Move",
                                       "InitializePotentialDrag",
                                       "BeginDrag",
                                       "EndDrag",
                                       "Submit",
                                       "Cancel"};

// The entries as event type names; entries read from content start with empty events.
FieldCodec TriggerNames() {
    return {
        [](const Json& json, void* value) -> std::string {
            auto& triggers = *static_cast<std::deque<EventTrigger::Entry>*>(value);
            if (!json.is_array()) return "expected an array of event type names";
            // Names are collected here first, so an error part way through the array leaves
            // triggers unchanged. The returned string is the error message, empty on success.
            std::deque<EventTrigger::Entry> read;
            for (const Json& item : json) {
                // An item that is not a string becomes an empty name, which matches no table entry
                // and so gives the error below.
                const std::string name = item.is_string() ? item.get<std::string>() : std::string();
                int index = -1;
                for (int i = 0; i < static_cast<int>(std::size(kEventNames)); ++i) {
                    if (name == kEventNames[i]) index = i;
                }
                if (index < 0) {
                    std::string list;
                    for (const char* n : kEventNames) list += (list.empty() ? "" : ", ") + std::string(n);
                    return "expected one of " + list;
                }
                read.emplace_back().eventID = static_cast<EventTriggerType>(index);
            }
            // Entries are added after those already present, built in place so that existing
            // entries and their events are not copied.
            for (auto& entry : read) triggers.emplace_back().eventID = entry.eventID;
            return {};
        },
        [](const void* value) -> Json {
            Json names = Json::array();
            for (const auto& entry : *static_cast<const std::deque<EventTrigger::Entry>*>(value))
                names.push_back(kEventNames[static_cast<int>(entry.eventID)]);
            return names;
        },
    };
}

}  // namespace

const FieldTable& EventTrigger::Fields() {
    static const FieldTable table =
        FieldTable::Of<EventTrigger>("EventTrigger", &Behaviour::Fields(),
                                     {Field::Custom("triggers", &EventTrigger::triggers, TriggerNames())});
    return table;
}

}  // namespace engine::ui
