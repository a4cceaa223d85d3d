#pragma once
// The debug log: three levels behind one switch, fanned out to sinks.
//
// Thread safety: every function may be called from any thread (cloud completions log from workers).
// Ownership: process-wide; sinks are owned by the log until removed.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogType { Log, Warning, Error };

const char* ToString(LogType type);

class Debug {
public:
    using Sink = std::function<void(LogType, std::string_view message)>;
    using SinkId = std::uint64_t;

    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);

    // The one switch for all three levels. Sinks see nothing while it is off.
    static bool logEnabled();
    static void SetLogEnabled(bool enabled);

    static SinkId AddSink(Sink sink);
    static void RemoveSink(SinkId id);

    // The stderr sink is on by default; headless tools and tests may silence it.
    static void SetStderrEnabled(bool enabled);
    // Appends every line to a file; an empty path closes it. Returns false if the file cannot be opened.
    static bool SetLogFile(const std::filesystem::path& path);
};

struct LogEntry {
    LogType type;
    std::string message;
};

// Records every line logged while it lives. Tests read it; it is thread-safe.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> entries() const;
    std::vector<std::string> messages() const;
    bool Contains(std::string_view exactMessage) const;
    bool ContainsSubstring(std::string_view part) const;
    std::size_t Count(std::string_view exactMessage) const;
    std::size_t CountOf(LogType type) const;
    void Clear();

private:
    struct State;
    std::shared_ptr<State> state_;
    Debug::SinkId id_;
};

}  // namespace engine
