#pragma once
// Names the calling thread for debuggers, `top -H` and sanitizer reports. Every worker thread calls it
// first thing, where it is created. Names longer than 15 bytes are cut (the kernel's limit).

namespace engine {

void SetCurrentThreadName(const char* name);

}  // namespace engine
