/*
 * Describes simulated failures and picks the one that hits a given request. A Fault comes from the
 * factory functions and their chained setters, which check nothing, or from FromJson, which checks
 * every field. FaultInjector keeps the faults in the order they were added; Take returns the first
 * match and erases it once its count is spent. One mutex guards the list and the id counter, and
 * each change to the list also updates armed_, which is true while the list has entries.
 */
#include "sdk/cloud/emulator/FaultInjector.h"

#include "sdk/cloud/emulator/detail/Codec.h"

#include <algorithm>
#include <cctype>

namespace sdk::cloud {
namespace {

// Equals 600000, the figure quoted in the "delayMs" message below; change both together.
constexpr int64_t kMaxDelayMs = 10 * 60 * 1000;

}  // namespace

Fault Fault::Answer(std::string pathPattern, int status, std::string body) {
    Fault fault;
    fault.pathPattern = std::move(pathPattern);
    fault.status = status;
    fault.body = std::move(body);
    return fault;
}

Fault Fault::Drop(std::string pathPattern) {
    Fault fault;
    fault.pathPattern = std::move(pathPattern);
    fault.drop = true;
    return fault;
}

Fault Fault::Delay(std::string pathPattern, std::chrono::milliseconds delay) {
    Fault fault;
    fault.pathPattern = std::move(pathPattern);
    fault.delay = delay;
    return fault;
}

// Stored as given, while Take compares exactly, so pass the method in upper case.
Fault& Fault::OnMethod(std::string name) {
    method = std::move(name);
    return *this;
}

// Take tests the count after a hit, so 0 or less still gives one hit.
Fault& Fault::Times(int count) {
    times = count;
    return *this;
}

// Adds a delay to another kind of fault, so that it answers or drops only after the wait.
Fault& Fault::After(std::chrono::milliseconds wait) {
    delay = wait;
    return *this;
}

std::optional<Fault> Fault::FromJson(const nlohmann::json& description, std::string* error) {
    const auto fail = [&](std::string reason) -> std::optional<Fault> {
        if (error) *error = std::move(reason);
        return std::nullopt;
    };
    if (!description.is_object()) return fail("a fault is a JSON object");
    Fault fault;
    for (const auto& [key, value] : description.items()) {
        if (key == "method") {
            if (!value.is_string()) return fail("\"method\" must be a string");
            fault.method = value.get<std::string>();
            // Upper-cased so that "get" matches GET in Take.
            for (char& c : fault.method) c = char(std::toupper(static_cast<unsigned char>(c)));
        } else if (key == "path") {
            if (!value.is_string()) return fail("\"path\" must be a string");
            fault.pathPattern = value.get<std::string>();
        } else if (key == "status") {
            // The type is tested first because get throws on a non-number. The range is tested on
            // 64 bits, before narrowing to int could turn a huge value into a valid status.
            if (!value.is_number_integer() || value.get<int64_t>() < 100 || value.get<int64_t>() > 599) {
                return fail("\"status\" must be an HTTP status from 100 to 599");
            }
            fault.status = value.get<int>();
        } else if (key == "body") {
            // A string is sent as it stands, without quotes; any other value is sent as its JSON
            // text.
            if (value.is_string()) {
                fault.body = value.get<std::string>();
            } else {
                fault.body = value.dump();
            }
        } else if (key == "contentType") {
            if (!value.is_string()) return fail("\"contentType\" must be a string");
            fault.contentType = value.get<std::string>();
        } else if (key == "delayMs") {
            if (!value.is_number_integer() || value.get<int64_t>() < 0 ||
                value.get<int64_t>() > kMaxDelayMs) {
                return fail("\"delayMs\" must be an integer from 0 to 600000");
            }
            fault.delay = std::chrono::milliseconds(value.get<int64_t>());
        } else if (key == "drop") {
            if (!value.is_boolean()) return fail("\"drop\" must be true or false");
            fault.drop = value.get<bool>();
        } else if (key == "times") {
            if (!value.is_number_integer() || value.get<int64_t>() < 1) {
                return fail("\"times\" must be a positive integer");
            }
            fault.times = value.get<int>();
        } else {
            // Refusing unknown names keeps a misspelt field such as "delayMS" from being silently
            // ignored.
            return fail("unknown fault field \"" + key + "\"");
        }
    }
    // These checks concern the fault as a whole, so they wait until all the fields are read, in
    // whatever order they came.
    if (fault.pathPattern.empty()) return fail("a fault needs a \"path\" pattern");
    if (!fault.status && !fault.drop && fault.delay.count() == 0) {
        return fail("a fault needs a \"status\", \"drop\" or \"delayMs\"");
    }
    if (fault.status && fault.drop) return fail("a fault either answers a status or drops, not both");
    return fault;
}

nlohmann::json Fault::ToJson() const {
    nlohmann::json out{{"method", method}, {"path", pathPattern}, {"delayMs", delay.count()}, {"drop", drop}};
    if (status) {
        out["status"] = *status;
        out["body"] = body;
        out["contentType"] = contentType;
    }
    // Shows the uses left, not the original count, for a fault that Take has already counted down.
    if (times) out["times"] = *times;
    return out;
}

FaultInjector::Id FaultInjector::Add(Fault fault) {
    std::lock_guard lock(mutex_);
    // Ids only go up and are not reused after a removal, so an old id cannot remove a newer fault.
    const Id id = nextId_++;
    faults_.emplace_back(id, std::move(fault));
    armed_ = true;
    return id;
}

bool FaultInjector::Remove(Id id) {
    std::lock_guard lock(mutex_);
    const auto it =
        std::find_if(faults_.begin(), faults_.end(), [&](const auto& entry) { return entry.first == id; });
    if (it == faults_.end()) return false;
    faults_.erase(it);
    armed_ = !faults_.empty();
    return true;
}

void FaultInjector::Clear() {
    std::lock_guard lock(mutex_);
    faults_.clear();
    armed_ = false;
}

std::vector<std::pair<FaultInjector::Id, Fault>> FaultInjector::List() const {
    std::lock_guard lock(mutex_);
    // A copy made under the lock, so callers can walk it while requests use up faults.
    return faults_;
}

std::optional<Fault> FaultInjector::Take(std::string_view method, std::string_view path) {
    std::lock_guard lock(mutex_);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        Fault& fault = it->second;
        if (!fault.method.empty() && fault.method != method) continue;
        if (!emulator_detail::GlobMatch(fault.pathPattern, path)) continue;
        // Copied before the erase, which would leave the reference fault dangling.
        Fault hit = fault;
        // With times 2, the first hit leaves 1 and the second reaches 0 and erases the entry. A
        // fault without a count stays until it is removed. The return just below means the erased
        // iterator is not advanced.
        if (fault.times && --*fault.times <= 0) faults_.erase(it);
        armed_ = !faults_.empty();
        return hit;
    }
    return std::nullopt;
}

}  // namespace sdk::cloud
