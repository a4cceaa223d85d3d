/*
 * Holds one process-wide queue of callables behind a mutex. Post appends from whichever thread
 * calls it, and RunPending takes the whole queue at once and runs it on the calling thread,
 * logging what an item throws so the rest still run.
 */
#include "engine/tasks/MainThread.h"

#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "engine/services/Debug.h"

namespace engine {

namespace {
struct Queue {
    std::mutex mutex;
    std::vector<std::function<void()>> items;
    // Until BindToCurrentThread is called, the owner is whichever thread first touches the queue.
    std::thread::id owner = std::this_thread::get_id();
};
Queue& TheQueue() {
    static Queue q;
    return q;
}
}  // namespace

void MainThread::Post(std::function<void()> work) {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    q.items.push_back(std::move(work));
}

bool MainThread::IsMainThread() {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    return q.owner == std::this_thread::get_id();
}

void MainThread::BindToCurrentThread() {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    q.owner = std::this_thread::get_id();
}

std::size_t MainThread::RunPending() {
    std::vector<std::function<void()>> batch;
    {
        Queue& q = TheQueue();
        std::lock_guard lock(q.mutex);
        // Swapping lets work run with the mutex free, so an item can call Post without
        // deadlocking; what it posts waits for the next call.
        batch.swap(q.items);
    }
    for (auto& work : batch) {
        try {
            work();
        } catch (const std::exception& e) {
            Debug::LogError(std::string("Exception in main-thread work: ") + e.what());
        } catch (...) {
            Debug::LogError("Exception in main-thread work");
        }
    }
    return batch.size();
}

void MainThread::DiscardPending() {
    Queue& q = TheQueue();
    std::vector<std::function<void()>> dropped;
    {
        // The lock ends before dropped is destroyed, so captured objects' destructors may use the
        // queue.
        std::lock_guard lock(q.mutex);
        dropped.swap(q.items);
    }
}

std::size_t MainThread::pendingCount() {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    return q.items.size();
}

}  // namespace engine
