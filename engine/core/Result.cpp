/*
 * Gives each error code the fixed lower-case phrase that the stream operator for Error prints
 * before the message.
 */
#include "engine/core/Result.h"

namespace engine {

const char* ToString(ErrorCode code) {
    switch (code) {
        case ErrorCode::Failed:
            return "failed";
        case ErrorCode::Offline:
            return "offline";
        case ErrorCode::NotFound:
            return "not found";
        case ErrorCode::Refused:
            return "refused";
        case ErrorCode::Timeout:
            return "timed out";
        case ErrorCode::Network:
            return "network error";
        case ErrorCode::BadData:
            return "bad data";
        case ErrorCode::BadInput:
            return "bad input";
        case ErrorCode::Canceled:
            return "canceled";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "failed";
}

}  // namespace engine
