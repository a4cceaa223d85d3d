#pragma once
// ExhibitEdits: the exhibits whose set-up is only data (Museum::ExhibitEditsOf). ApplyExhibitEdits runs a
// marker's edits for one platform over a content; ArContent_Edits is the behaviour the dispatch adds for
// such a marker, under the marker's own class name ("m-bs-10" -> "ArContent_mbs10").
//
// Threads: main thread only. Ownership: the behaviour is owned by the content root's game object.

#include <string>
#include <string_view>

#include "exhibits/BaseArContent.h"

namespace vellora {

void ApplyExhibitEdits(engine::GameObject* root, std::string_view marker, bool ios);

class ArContent_Edits : public BaseArContent {
public:
    std::string marker;  // set by the factory before SetContent

    // Nothing at all for an Untouched marker, the edits alone for an EditsOnly one, else the base set-up.
    void SetContent(engine::GameObject* bundle) override;
    void SetContentForAos(engine::GameObject* bundle) override;
    void SetContentForIos(engine::GameObject* bundle) override;
};

}  // namespace vellora
