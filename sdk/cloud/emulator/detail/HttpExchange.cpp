/*
 * Limits nesting before outside JSON reaches the parser, and closes a streamed file's descriptor
 * together with its FileBody.
 */
#include "sdk/cloud/emulator/detail/HttpExchange.h"

#include "sdk/cloud/emulator/detail/Codec.h"

#include <unistd.h>

namespace sdk::cloud::emulator_detail {

nlohmann::json ParseOutsideJson(std::string_view text) {
    if (!JsonNestingWithin(text, kMaxJsonDepth)) return nlohmann::json(nlohmann::json::value_t::discarded);
    // Passing false turns parse exceptions off, so malformed text gives a discarded value.
    return nlohmann::json::parse(text, nullptr, false);
}

FileBody::~FileBody() {
    if (fd >= 0) ::close(fd);
}

}  // namespace sdk::cloud::emulator_detail
