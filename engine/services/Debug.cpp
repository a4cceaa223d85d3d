/*
 * Sends log lines to stderr, an optional file and the registered sinks, all from one process-wide
 * state. The three public log calls differ only in the type they pass to Write, which tests the
 * switch and then delivers under one mutex, so lines from different threads reach the outputs
 * whole and in the same order. LogCapture sits on the same path: its constructor registers a sink
 * that copies lines into a separate state with a second mutex, and its queries read from there.
 */
#include "engine/services/Debug.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>

namespace engine {

namespace {

struct LogState {
    std::mutex mutex;
    // Atomic so that Write can test it before taking the mutex; the other fields are touched only
    // with the mutex held.
    std::atomic<bool> enabled{true};
    bool stderrEnabled = true;
    std::ofstream file;
    Debug::SinkId nextId = 1;
    std::vector<std::pair<Debug::SinkId, Debug::Sink>> sinks;
};

LogState& State() {
    // Built on first use, so logging from another file's static initializer already finds a
    // working state.
    static LogState state;
    return state;
}

const char* Prefix(LogType type) {
    switch (type) {
        case LogType::Warning:
            return "W ";
        case LogType::Error:
            return "E ";
        default:
            return "I ";
    }
}

void Write(LogType type, std::string_view message) {
    LogState& s = State();
    if (!s.enabled.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(s.mutex);
    if (s.stderrEnabled) {
        // A string_view need not end in a null character, so the length is passed as the
        // precision.
        std::fprintf(stderr, "%s%.*s\n", Prefix(type), static_cast<int>(message.size()), message.data());
    }
    if (s.file.is_open()) {
        s.file << Prefix(type) << message << '\n';
        // Flushed line by line, so the file is current even if the process dies right after.
        s.file.flush();
    }
    // Sinks run with the mutex held. A sink must not log or add or remove sinks, because
    // std::mutex is not recursive.
    for (auto& [id, sink] : s.sinks) sink(type, message);
}

}  // namespace

const char* ToString(LogType type) {
    switch (type) {
        case LogType::Warning:
            return "Warning";
        case LogType::Error:
            return "Error";
        default:
            return "Log";
    }
}

void Debug::Log(std::string_view message) {
    Write(LogType::Log, message);
}
void Debug::LogWarning(std::string_view message) {
    Write(LogType::Warning, message);
}
void Debug::LogError(std::string_view message) {
    Write(LogType::Error, message);
}

bool Debug::logEnabled() {
    return State().enabled.load();
}
void Debug::SetLogEnabled(bool enabled) {
    State().enabled.store(enabled);
}

Debug::SinkId Debug::AddSink(Sink sink) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Ids only count up, so the id of a removed sink does not come to mean a later one.
    SinkId id = s.nextId++;
    s.sinks.emplace_back(id, std::move(sink));
    return id;
}

void Debug::RemoveSink(SinkId id) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.sinks, [id](const auto& entry) { return entry.first == id; });
}

void Debug::SetStderrEnabled(bool enabled) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.stderrEnabled = enabled;
}

bool Debug::SetLogFile(const std::filesystem::path& path) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // The old file closes before the new one is tried, so a failed open leaves no log file active.
    if (s.file.is_open()) s.file.close();
    if (path.empty()) return true;
    std::error_code ec;
    // The error is not read here: if the folder could not be made, the open below fails and gives
    // the false result.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    s.file.open(path, std::ios::app);
    return s.file.is_open();
}

struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<LogEntry> entries;
};

LogCapture::LogCapture() : state_(std::make_shared<State>()) {
    // The sink holds its own shared_ptr to the state rather than a pointer to the LogCapture.
    id_ = Debug::AddSink([state = state_](LogType type, std::string_view message) {
        std::lock_guard lock(state->mutex);
        state->entries.push_back({type, std::string(message)});
    });
}

LogCapture::~LogCapture() {
    // Waits for the log mutex, so once this returns no delivery to this capture is running or can
    // start.
    Debug::RemoveSink(id_);
}

std::vector<LogEntry> LogCapture::entries() const {
    std::lock_guard lock(state_->mutex);
    // Returns a copy, since another thread may append as soon as the lock is released.
    return state_->entries;
}

std::vector<std::string> LogCapture::messages() const {
    std::lock_guard lock(state_->mutex);
    std::vector<std::string> out;
    for (const auto& e : state_->entries) out.push_back(e.message);
    return out;
}

bool LogCapture::Contains(std::string_view exactMessage) const {
    return Count(exactMessage) > 0;
}

bool LogCapture::ContainsSubstring(std::string_view part) const {
    std::lock_guard lock(state_->mutex);
    return std::any_of(state_->entries.begin(), state_->entries.end(),
                       [&](const LogEntry& e) { return e.message.find(part) != std::string::npos; });
}

std::size_t LogCapture::Count(std::string_view exactMessage) const {
    std::lock_guard lock(state_->mutex);
    return static_cast<std::size_t>(
        std::count_if(state_->entries.begin(), state_->entries.end(),
                      [&](const LogEntry& e) { return e.message == exactMessage; }));
}

std::size_t LogCapture::CountOf(LogType type) const {
    std::lock_guard lock(state_->mutex);
    return static_cast<std::size_t>(std::count_if(state_->entries.begin(), state_->entries.end(),
                                                  [&](const LogEntry& e) { return e.type == type; }));
}

void LogCapture::Clear() {
    std::lock_guard lock(state_->mutex);
    state_->entries.clear();
}

}  // namespace engine
