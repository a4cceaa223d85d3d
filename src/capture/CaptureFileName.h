#pragma once
// CaptureFileName: gallery names from the local time, "{0}_{1}_{2}_{3}_{4}_{5}_{6}" filled with year,
// month, day, hour (0 to 23), minute, second and millisecond as plain decimals, no leading zeros
// (5 March 2024, 09:07:02.045 gives "2024_3_5_9_7_2_45"). Two captures in one millisecond share a name;
// the gallery keeps both.
// Threads: any.

#include <chrono>
#include <string>

namespace vellora {

std::string CaptureTimeStamp(std::chrono::system_clock::time_point when);
std::string PhotoFileName(std::chrono::system_clock::time_point when);  // "<stamp>.png"
std::string VideoFileName(std::chrono::system_clock::time_point when);  // "Vellora_<stamp>.mp4"

}  // namespace vellora
