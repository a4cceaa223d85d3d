/*
 * Answers questions about the running app from the current player's ApplicationState and passes a
 * few requests on to the platform. The accessors all go through state(), so they need a player's
 * state in the service slot. Language detection stands apart from that state: DetectSystemLanguage
 * picks an environment value and ParseSystemLanguage maps it to the enumeration through the two
 * tables below. OpenURL starts a separate process, while Quit just records a request that the
 * player can read later.
 */
#include "engine/services/Application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <thread>

#include "engine/services/Debug.h"
#include "engine/services/ServiceSlot.h"
#include "engine/services/ThreadName.h"

// POSIX leaves it to the program to declare environ; OpenURL hands it to the child so that the
// opener inherits this process's environment.
extern char** environ;

namespace engine {

namespace {

// Indexed by the numeric value of SystemLanguage, so the order must match the enumeration exactly:
// Afrikaans is 0, Arabic is 1, and Unknown is 42, the last of the 43. A language added to the
// enumeration needs its name at the same position here, or both ToString and ParseSystemLanguage
// go out of step.
constexpr std::array<const char*, 43> kLanguageNames = {"Afrikaans",
                                                        "Arabic",
                                                        "Basque",
                                                        "Belarusian",
                                                        "Bulgarian",
                                                        "Catalan",
                                                        "Chinese",
                                                        "Czech",
                                                        "Danish",
                                                        "Dutch",
                                                        "English",
                                                        "Estonian",
                                                        "Faroese",
                                                        "Finnish",
                                                        "French",
                                                        "German",
                                                        "Greek",
                                                        "Hebrew",
                                                        "Hungarian",
                                                        "Icelandic",
                                                        "Indonesian",
                                                        "Italian",
                                                        "Japanese",
                                                        "Korean",
                                                        "Latvian",
                                                        "Lithuanian",
                                                        "Norwegian",
                                                        "Polish",
                                                        "Portuguese",
                                                        "Romanian",
                                                        "Russian",
                                                        "SerboCroatian",
                                                        "Slovak",
                                                        "Slovenian",
                                                        "Spanish",
                                                        "Swedish",
                                                        "Thai",
                                                        "Turkish",
                                                        "Ukrainian",
                                                        "Vietnamese",
                                                        "ChineseSimplified",
                                                        "ChineseTraditional",
                                                        "Unknown"};

// Maps a lower-case language code to a language. Several codes may share one language, as nb, nn
// and no do for Norwegian.
struct LocaleCode {
    const char* code;
    SystemLanguage language;
};
// Codes must be lower case, because they are compared with a lowered locale. Chinese has no entry:
// zh depends on the territory too and is settled before this table is searched.
constexpr LocaleCode kLocaleCodes[] = {
    {"af", SystemLanguage::Afrikaans},     {"ar", SystemLanguage::Arabic},
    {"eu", SystemLanguage::Basque},        {"be", SystemLanguage::Belarusian},
    {"bg", SystemLanguage::Bulgarian},     {"ca", SystemLanguage::Catalan},
    {"cs", SystemLanguage::Czech},         {"da", SystemLanguage::Danish},
    {"nl", SystemLanguage::Dutch},         {"en", SystemLanguage::English},
    {"et", SystemLanguage::Estonian},      {"fo", SystemLanguage::Faroese},
    {"fi", SystemLanguage::Finnish},       {"fr", SystemLanguage::French},
    {"de", SystemLanguage::German},        {"el", SystemLanguage::Greek},
    {"he", SystemLanguage::Hebrew},        {"hu", SystemLanguage::Hungarian},
    {"is", SystemLanguage::Icelandic},     {"id", SystemLanguage::Indonesian},
    {"it", SystemLanguage::Italian},       {"ja", SystemLanguage::Japanese},
    {"ko", SystemLanguage::Korean},        {"lv", SystemLanguage::Latvian},
    {"lt", SystemLanguage::Lithuanian},    {"nb", SystemLanguage::Norwegian},
    {"nn", SystemLanguage::Norwegian},     {"no", SystemLanguage::Norwegian},
    {"pl", SystemLanguage::Polish},        {"pt", SystemLanguage::Portuguese},
    {"ro", SystemLanguage::Romanian},      {"ru", SystemLanguage::Russian},
    {"sh", SystemLanguage::SerboCroatian}, {"sr", SystemLanguage::SerboCroatian},
    {"hr", SystemLanguage::SerboCroatian}, {"sk", SystemLanguage::Slovak},
    {"sl", SystemLanguage::Slovenian},     {"es", SystemLanguage::Spanish},
    {"sv", SystemLanguage::Swedish},       {"th", SystemLanguage::Thai},
    {"tr", SystemLanguage::Turkish},       {"uk", SystemLanguage::Ukrainian},
    {"vi", SystemLanguage::Vietnamese},
};

std::string Lower(std::string_view s) {
    std::string out(s);
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char holding a non-ASCII byte can be.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

}  // namespace

// The value is used as an index without a range check, so it must be one of the declared
// enumerators.
const char* ToString(SystemLanguage language) {
    return kLanguageNames[static_cast<std::size_t>(language)];
}

const char* ToString(RuntimePlatform platform) {
    switch (platform) {
        case RuntimePlatform::Android:
            return "Android";
        case RuntimePlatform::IPhonePlayer:
            return "IPhonePlayer";
        // LinuxPlayer shares this branch with values outside the enumeration, so the result is
        // never null.
        default:
            return "LinuxPlayer";
    }
}

const char* ToString(NetworkReachability reachability) {
    switch (reachability) {
        case NetworkReachability::ReachableViaCarrierDataNetwork:
            return "ReachableViaCarrierDataNetwork";
        case NetworkReachability::ReachableViaLocalAreaNetwork:
            return "ReachableViaLocalAreaNetwork";
        default:
            return "NotReachable";
    }
}

// Tries the enumeration names first, ignoring case, and then reads the text as a locale. For
// "ko_KR.UTF-8" no name matches; the cut at the dot and lowering leave "ko_kr", whose language
// part "ko" finds Korean in the table. Empty text matches nothing and gives Unknown.
SystemLanguage ParseSystemLanguage(std::string_view text) {
    for (std::size_t i = 0; i < kLanguageNames.size(); ++i) {
        if (Lower(text) == Lower(kLanguageNames[i])) return static_cast<SystemLanguage>(i);
    }
    // A locale: language[_TERRITORY][.codeset][@modifier]
    std::string locale = Lower(text.substr(0, text.find_first_of(".@")));
    // Lets hyphenated tags take the same path: "zh-TW" becomes "zh_tw" and is split at the
    // underscore.
    std::replace(locale.begin(), locale.end(), '-', '_');
    // The C and POSIX locales name no language, so they count as English; "C.UTF-8" arrives here
    // as "c".
    if (locale == "c" || locale == "posix") return SystemLanguage::English;
    const std::string language = locale.substr(0, locale.find('_'));
    // Everything after the first underscore, or empty when there is none: "ko_kr" gives "kr". Only
    // Chinese looks at it.
    const std::string territory =
        locale.find('_') == std::string::npos ? "" : locale.substr(locale.find('_') + 1);
    // The territory or script decides the written form: "zh_tw" and "zh_hant" are traditional,
    // "zh_cn" and "zh_hans" simplified. With neither, as for plain "zh", the general Chinese value
    // is kept.
    if (language == "zh") {
        if (territory == "tw" || territory == "hk" || territory == "mo" || territory == "hant") {
            return SystemLanguage::ChineseTraditional;
        }
        if (territory == "cn" || territory == "sg" || territory == "hans")
            return SystemLanguage::ChineseSimplified;
        return SystemLanguage::Chinese;
    }
    for (const auto& entry : kLocaleCodes) {
        if (language == entry.code) return entry.language;
    }
    return SystemLanguage::Unknown;
}

// The lookup is passed in, so callers can supply values without touching the real environment.
SystemLanguage DetectSystemLanguage(const std::function<const char*(const char*)>& getenv) {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(variable);
        // An empty variable counts as unset: with LC_ALL empty, LC_MESSAGES missing and LANG
        // "de_DE.UTF-8" the result is German. The first non-empty value decides even when it
        // parses to Unknown; later variables are not tried.
        if (value && *value) return ParseSystemLanguage(value);
    }
    // Reached only when all three variables are unset or empty.
    return SystemLanguage::English;
}

ApplicationState& Application::state() {
    return ServiceSlot<ApplicationState>::Get();
}

// The reference points into the player's state, so it must not be kept beyond the life of that
// state. The same holds for streamingAssetsPath and version.
const std::filesystem::path& Application::persistentDataPath() {
    return state().persistentDataPath;
}
const std::filesystem::path& Application::streamingAssetsPath() {
    return state().streamingAssetsPath;
}
SystemLanguage Application::systemLanguage() {
    return state().systemLanguage;
}
RuntimePlatform Application::platform() {
    return state().platform;
}
int Application::targetFrameRate() {
    return state().targetFrameRate;
}
// Only stores the number, unchecked; it takes effect where the state is read.
void Application::SetTargetFrameRate(int fps) {
    state().targetFrameRate = fps;
}
const std::string& Application::version() {
    return state().version;
}

// A forced value wins over the provider, and without either the answer is NotReachable. The
// provider is called afresh on each query, on the calling thread, so a slow one delays the caller.
NetworkReachability Application::internetReachability() {
    ApplicationState& s = state();
    if (s.forcedReachability) return *s.forcedReachability;
    if (s.reachabilityProvider) return s.reachabilityProvider();
    return NetworkReachability::NotReachable;
}

void Application::OpenURL(const std::string& url) {
    ApplicationState& s = state();
    // Recorded before the checks below, so openedUrls also lists empty URLs and those not launched
    // because launchUrls is off.
    s.openedUrls.push_back(url);
    if (!s.launchUrls || url.empty()) return;
    // No shell: the URL reaches the opener as one argument and cannot become a command.
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    // Searches PATH for the opener. The cast is needed because the argument array is declared with
    // non-const strings, and the null pointer at its end marks where the arguments stop.
    const int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ);
    // posix_spawnp returns the error number itself, so the message is built from rc and not from
    // errno.
    if (rc != 0) {
        Debug::LogWarning(std::string("OpenURL: cannot start xdg-open: ") + std::strerror(rc));
        return;
    }
    // Reap the opener off the main thread, so the frame never blocks on it.
    std::thread([pid] {
        // The thread is detached and may outlast this call, so it works on its own copy of pid.
        // Without the wait, an opener that has exited would remain a zombie process.
        SetCurrentThreadName("url-opener");
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
}

// Returns normally and may be called repeatedly. The first exit code is kept: Quit(2) followed by
// Quit(0) leaves 2.
void Application::Quit(int exitCode) {
    ApplicationState& s = state();
    if (!s.quitRequested) s.exitCode = exitCode;
    s.quitRequested = true;
}

bool Application::isQuitRequested() {
    return state().quitRequested;
}

}  // namespace engine
