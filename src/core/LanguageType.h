#pragma once
// The display languages; the number is also the localization table's column and the language
// selector's option index.

namespace vellora {

enum class LanguageType : int { Korean = 0, English = 1, Chinese = 2, Thai = 3, Spanish = 4, Japanese = 5 };

}  // namespace vellora
