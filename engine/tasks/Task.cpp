/*
 * Rethrows a stored exception to recover its type, then logs its message or, outside
 * std::exception, a generic line.
 */
#include "engine/tasks/Task.h"

namespace engine::detail {

void LogUnobservedTaskError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        Debug::LogError(std::string("Unobserved task exception: ") + e.what());
    } catch (...) {
        Debug::LogError("Unobserved task exception");
    }
}

}  // namespace engine::detail
