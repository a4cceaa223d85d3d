#pragma once
// The visitor's choices, as stored in "settings.json".

#include "core/LanguageType.h"

namespace vellora {

struct VelloraCommonSettings {
    LanguageType localization = LanguageType::English;
    int country = -1;  // -1: none chosen yet
    int region = -1;   // -1: none chosen yet
};

}  // namespace vellora
