#pragma once
// The cores this process may run on: its affinity mask (taskset, a cgroup's cpuset), not the machine's
// count, so that a process given two cores of fifteen sizes its thread pools for two.
// Thread safety: any thread.

namespace engine {

// At least 1.
int UsableCores();

}  // namespace engine
