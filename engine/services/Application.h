#pragma once
// Application: facts about the running app and requests to the platform.
//
// Ownership: the values live in the current player (ApplicationState); Application forwards to it.
// Thread safety: main thread only, except internetReachability's provider, which the owner of the
// provider must make safe to call from the main thread.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class RuntimePlatform { Android, IPhonePlayer, LinuxPlayer };

// The engine's language list (same order as the engine's own enumeration).
enum class SystemLanguage {
    Afrikaans,
    Arabic,
    Basque,
    Belarusian,
    Bulgarian,
    Catalan,
    Chinese,
    Czech,
    Danish,
    Dutch,
    English,
    Estonian,
    Faroese,
    Finnish,
    French,
    German,
    Greek,
    Hebrew,
    Hungarian,
    Icelandic,
    Indonesian,
    Italian,
    Japanese,
    Korean,
    Latvian,
    Lithuanian,
    Norwegian,
    Polish,
    Portuguese,
    Romanian,
    Russian,
    SerboCroatian,
    Slovak,
    Slovenian,
    Spanish,
    Swedish,
    Thai,
    Turkish,
    Ukrainian,
    Vietnamese,
    ChineseSimplified,
    ChineseTraditional,
    Unknown
};

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

const char* ToString(SystemLanguage language);
const char* ToString(RuntimePlatform platform);
const char* ToString(NetworkReachability reachability);

// A language from a locale ("ko_KR.UTF-8", "zh_TW") or an enumeration name ("Korean"). Unknown if neither.
SystemLanguage ParseSystemLanguage(std::string_view text);
// The desktop's language: the first set of LC_ALL, LC_MESSAGES, LANG.
SystemLanguage DetectSystemLanguage(const std::function<const char*(const char*)>& getenv);

// The platform whose set-ups this build carries (chosen when the build is configured).
constexpr RuntimePlatform kBuildPlatform =
#if defined(VELLORA_PLATFORM_IOS)
    RuntimePlatform::IPhonePlayer;
#else
    RuntimePlatform::Android;
#endif

struct ApplicationState {
    std::filesystem::path persistentDataPath;
    std::filesystem::path streamingAssetsPath;  // files packed with the app
    SystemLanguage systemLanguage = SystemLanguage::English;
    RuntimePlatform platform = kBuildPlatform;
    int targetFrameRate = 60;
    std::string version = "0.1.0";
    std::function<NetworkReachability()> reachabilityProvider;
    std::optional<NetworkReachability> forcedReachability;  // tests force either answer
    bool launchUrls = true;                                 // off in tests and headless runs
    std::vector<std::string> openedUrls;
    bool quitRequested = false;
    int exitCode = 0;
    bool isFocused = true;
    int screenWidth = 1080;  // see Screen
    int screenHeight = 1920;
};

class Application {
public:
    static const std::filesystem::path& persistentDataPath();
    static const std::filesystem::path& streamingAssetsPath();
    static SystemLanguage systemLanguage();
    static RuntimePlatform platform();
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
    static const std::string& version();
    static NetworkReachability internetReachability();
    // Opens a URL with the desktop's opener (xdg-open), started directly, never through a shell.
    static void OpenURL(const std::string& url);
    // Asks the player to stop after the current frame.
    static void Quit(int exitCode = 0);
    static bool isQuitRequested();

    static ApplicationState& state();  // the current player's
};

}  // namespace engine
