/*
 * Gives each CloudErrorKind its enumerator's name as a string literal, which callers need not
 * free.
 */
#include "sdk/cloud/client/CloudError.h"

namespace sdk::cloud {

const char* ToString(CloudErrorKind kind) {
    switch (kind) {
        case CloudErrorKind::None:
            return "None";
        case CloudErrorKind::InvalidArgument:
            return "InvalidArgument";
        case CloudErrorKind::PermissionDenied:
            return "PermissionDenied";
        case CloudErrorKind::NotFound:
            return "NotFound";
        case CloudErrorKind::Network:
            return "Network";
        case CloudErrorKind::Timeout:
            return "Timeout";
        case CloudErrorKind::ServerError:
            return "ServerError";
        case CloudErrorKind::BadAnswer:
            return "BadAnswer";
        case CloudErrorKind::Cancelled:
            return "Cancelled";
    }
    // Reached when kind holds a value outside the enumerators, for instance after a cast. The
    // switch has no default, so compilers can warn about an enumerator without a case.
    return "BadAnswer";
}

}  // namespace sdk::cloud
