#pragma once
// ContentCheck: reopens what the builder wrote the way the guide will, so a build that the guide could
// not use fails at build time instead of on a visitor's phone.
//
// Thread safety: main thread only (opening a bundle makes engine objects).

#include <string>
#include <string_view>

namespace vellora::content {

// "" when the bundle opens with the engine's component types and holds an asset named marker whose
// root is named marker; otherwise the reason.
std::string CheckBundle(std::string_view bytes, const std::string& marker);
// "" when the document reads back with a root record named marker; otherwise the reason.
std::string CheckTransformDocument(std::string_view json, const std::string& marker);

}  // namespace vellora::content
