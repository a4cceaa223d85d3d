/*
 * Names the calling thread from a shortened copy, since pthread_setname_np rejects longer names
 * outright.
 */
#include "engine/services/ThreadName.h"

#include <pthread.h>

#include <string>

namespace engine {

void SetCurrentThreadName(const char* name) {
    const std::string cut = std::string(name).substr(0, 15);
    pthread_setname_np(pthread_self(), cut.c_str());
}

}  // namespace engine
