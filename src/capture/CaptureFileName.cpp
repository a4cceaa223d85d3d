/*
 * Breaks a time point into local calendar fields, joins them with underscores and adds the photo
 * or video affixes.
 */
#include "capture/CaptureFileName.h"

#include <ctime>

namespace vellora {

std::string CaptureTimeStamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
    // The remainder keeps the sign of the count, so times before 1970 give a negative value: -1
    // becomes 999, keeping the field within 0 to 999.
    if (millis < 0) millis += 1000;
    return std::to_string(local.tm_year + 1900) + "_" + std::to_string(local.tm_mon + 1) + "_" +
           std::to_string(local.tm_mday) + "_" + std::to_string(local.tm_hour) + "_" +
           std::to_string(local.tm_min) + "_" + std::to_string(local.tm_sec) + "_" + std::to_string(millis);
}

std::string PhotoFileName(std::chrono::system_clock::time_point when) {
    return CaptureTimeStamp(when) + ".png";
}

std::string VideoFileName(std::chrono::system_clock::time_point when) {
    return "Vellora_" + CaptureTimeStamp(when) + ".mp4";
}

}  // namespace vellora
