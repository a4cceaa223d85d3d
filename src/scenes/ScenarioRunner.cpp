/*
 * Drives a scenario on two tracks that run side by side. Start records the baselines, listens to
 * the tracking session and launches PlayActions, a coroutine that works through the timed actions
 * one after another. Update waits for readiness, then advances the walk clock, starts branch
 * choices, looks for new content, fires the taps and shots tied to it, and decides when the run is
 * over. The tracks meet in holdWalk_, which stops the walk clock and holds back the next action
 * while a choice is on the screen. Results from both gather in outcome_, which supplies the
 * summary and the exit code.
 */
#include "scenes/ScenarioRunner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "ar/EasyARController.h"
#include "capture/ARCameraShot.h"
#include "cloud/BundleTransformData.h"
#include "content/AssetBundleMarker.h"
#include "content/IAssetController.h"
#include "core/DataManager.h"
#include "core/UserSettingController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/services/Application.h"
#include "engine/services/Debug.h"
#include "engine/services/Input.h"
#include "engine/ui/Toggle.h"
#include "exhibits/BaseArContent.h"
#include "exhibits/ExhibitRegistry.h"
#include "exhibits/ObjectInteraction.h"
#include "scenes/DevelopDriver.h"
#include "scenes/ScreenDriver.h"
#include "sdk/android/AndroidPlatform.h"
#include "sdk/ar/session/ARSession.h"
#include "sdk/ar/session/ImageTargetController.h"
#include "sdk/ar/session/ImageTracker.h"
#include "sdk/gallery/NativeGallery.h"
#include "ui/UIoperationConnect.h"

namespace vellora::scenes {

namespace {

// Update counts this text in the captured log to learn of failed spawns, so it has to match the
// logged wording exactly; otherwise failures go unreported.
constexpr const char* kSpawnFailed = "증강 생성에 실패하였습니다.";

// Pads to seven characters so that times line up in the report: 3.5 becomes "   3.50 s".
std::string Seconds(double t) {
    char text[32];
    std::snprintf(text, sizeof text, "%7.2f s", t);
    return text;
}

// Simulated time may race ahead of the cloud: the readiness limit holds on the wall clock too.
double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// How long a capture may take to reach the gallery, in the player's time and on the wall clock (an
// encoder finishing a video does not follow simulated time).
constexpr double kCaptureLimitSeconds = 30;

std::string Vec(const engine::Vector3& v) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.3f, %.3f, %.3f)", v.x, v.y, v.z);
    return text;
}

}  // namespace

ScenarioRunner::ScenarioRunner() = default;
// Lists what a copy takes over. The "walk" entry copies the inputs in one go, since they are plain
// members set by code; progress such as walkTime_, outcome_ and spawnedAt_ is left out, which is
// why a copy begins afresh. A new input member has to be added here or copies will lack it.
const engine::FieldTable& ScenarioRunner::Fields() {
    using engine::Field;
    static const engine::FieldTable table = engine::FieldTable::Of<ScenarioRunner>(
        "ScenarioRunner", &engine::Behaviour::Fields(),
        {
            Field::Of("quitWhenDone", &ScenarioRunner::quitWhenDone),
            Field::Runtime<ScenarioRunner>("walk",
                                           [](const ScenarioRunner& from, ScenarioRunner& to) {
                                               to.scenario = from.scenario;
                                               to.visits = from.visits;
                                               to.walkSeconds = from.walkSeconds;
                                               to.report = from.report;
                                               to.wallClock = from.wallClock;
                                               // Copies the pointer, not the clock: the copy and
                                               // its source advance the same WalkClock object.
                                               to.walkClock = from.walkClock;
                                               to.screenshot = from.screenshot;
                                           }),
        });
    return table;
}
ScenarioRunner::~ScenarioRunner() = default;

void ScenarioRunner::Say(const std::string& line) const {
    if (report) {
        report(line);
    } else {
        engine::Debug::Log(line);
    }
}

// Seconds since Start on the player's unscaled time. This is the time base of the actions and the
// report lines, and it keeps running while the walk is held, unlike walkTime_.
double ScenarioRunner::Elapsed() const {
    return engine::Player::Current().time().unscaledTime - startedAt_;
}

void ScenarioRunner::Start() {
    // Both marks are the same moment, so action times count from Start and not from the moment the
    // guide becomes ready.
    createdAt_ = startedAt_ = engine::Player::Current().time().unscaledTime;
    createdAtWall_ = wallClock ? wallClock() : WallSeconds();
    // One capture serves two uses: Update counts failed spawns in it and the "expect" action
    // searches it. It is created before any action runs so that their log lines can be found.
    failureLog_ = std::make_shared<engine::LogCapture>();
    runLog_ = failureLog_;
    controller_ = engine::Ref(engine::Player::Current().FindObjectOfType<EasyARController>(true));
    if (!controller_) {
        Say("scenario: no AR controller in the scene");
        // With finished_ set, Update returns at once, and leaving here means that no action is
        // started.
        finished_ = true;
        return;
    }
    session_ = controller_->Session;
    captures_ = std::any_of(scenario.actions.begin(), scenario.actions.end(),
                            [](const ScenarioAction& a) { return a.kind == "photo" || a.kind == "record"; });
    // The baseline for NewInAlbum, which must be taken before PlayActions starts or a first photo
    // could count as old. The album is part of the key so that equal file names in the two albums
    // stay apart.
    for (const char* album : {ARCameraShot::kImagesAlbum, ARCameraShot::kVideosAlbum}) {
        for (const auto& file : sdk::gallery::NativeGallery::Files(album))
            galleryAtStart_.insert(std::string(album) + "/" + file.filename().string());
    }

    // Each leg's branch is chosen when the walk turns to its first marker (the first one before the walk).
    std::size_t visit = 0;
    for (const auto& leg : scenario.walk) {
        // visit is the index of the leg's first marker in the whole walk. With legs of 2 and 3
        // markers the switches fall at 0 and at visits[2].enter. A leg that starts beyond the
        // known visits gets 0, which makes it due as soon as the switches before it are done.
        const double at = (visit == 0 || visit >= visits.size()) ? 0 : visits[visit].enter;
        branchSwitches_.emplace_back(at, leg.branch);
        visit += leg.markers.size();
    }
    Say("scenario: " + scenario.name + ": " + std::to_string(scenario.Markers().size()) + " markers, " +
        std::to_string(scenario.walk.size()) + " branches, " + Seconds(walkSeconds) + " of walking, " +
        std::to_string(scenario.actions.size()) + " actions");
    // Without legs there is no branch to choose, and so no ChooseLegBranch that would set this.
    if (scenario.walk.empty()) walking_ = true;
    StartCoroutine("PlayActions", PlayActions());
    if (session_) {
        foundToken_ = session_->TargetFound.Add([this](sdk::ar::ImageTargetController& target) {
            const engine::GameObject* node = target.gameObject();
            // A find counts as genuine unless the latest frame carries the truth about what was
            // filmed and this marker is not in it. Frames without truth cannot convict a find.
            bool filmed = true;
            if (const sdk::ar::CameraFrame* frame = session_->latestFrame(); frame && frame->hasTruth) {
                filmed = std::any_of(frame->truth.begin(), frame->truth.end(),
                                     [&](const sdk::ar::TargetTruth& t) { return t.name == node->name(); });
            }
            // A set, so a marker that is lost and found again counts once in the summary, though
            // each find gets its own line.
            outcome_.found.insert(node->name());
            if (!filmed) outcome_.falseFinds.insert(node->name());
            Say("scenario: " + Seconds(Elapsed()) + " found " + node->name() + " at " +
                Vec(node->transform()->position()) +
                (filmed ? "" : " (not in the camera's view: a false find)"));
        });
        lostToken_ = session_->TargetLost.Add([this](sdk::ar::ImageTargetController& target) {
            Say("scenario: " + Seconds(Elapsed()) + " lost " + target.gameObject()->name());
        });
    }
}

// Raises the count that turns the exit code into 1. Leg choices and marker shots report here too,
// not just timed actions.
void ScenarioRunner::ActionFailed(const std::string& what) {
    ++outcome_.actionsFailed;
    Say("scenario: " + Seconds(Elapsed()) + " FAILED " + what);
}

// Tells whether the choice on the screen can be skipped. A negative first index means that no
// museum is set, and an open option menu also counts as not current, so that ChooseBranch gets to
// run.
bool ScenarioRunner::BranchIsCurrent(int branch) const {
    const auto museum = UserSettingController::Instance()->Museum();
    if (museum.first < 0) return false;
    UIoperationConnect* ui = ScreenDriver::Controller();
    if (ui && ScreenDriver::IsShown(ui->optionMenu.get())) return false;
    return UIoperationConnect::TransferCountryRegionToMuseumIndex(museum) == branch;
}

// Makes one leg's choice and then lets the walk go on. A failed choice is reported but does not
// stop the run: the walk continues under whatever branch is set, and the exit code shows the
// failure.
engine::Routine ScenarioRunner::ChooseLegBranch(int branch) {
    holdWalk_ = true;
    if (!BranchIsCurrent(branch)) {
        std::string error;
        // error lives in this coroutine's frame, so the pointer stays valid across the co_await
        // below.
        engine::Coroutine choose = StartCoroutine(ScreenDriver::ChooseBranch(branch, &error));
        co_await choose;
        if (!error.empty()) {
            ActionFailed("choose branch " + std::to_string(branch) + ": " + error);
        } else {
            Say("scenario: " + Seconds(Elapsed()) + " branch " + std::to_string(branch) +
                " chosen on the screen");
        }
    } else {
        Say("scenario: " + Seconds(Elapsed()) + " branch " + std::to_string(branch) + " (already chosen)");
    }
    // Reached on success and on failure alike. If the hold stayed on, the walk clock would stand
    // still, PlayActions would wait forever and Update would never finish.
    holdWalk_ = false;
    walking_ = true;
}

// Runs the actions in list order, each to its end before the next is considered. A time is
// therefore the earliest start: if an action at 5 s takes 10 s, one set for 8 s starts at about 15
// s. Actions are held by reference across waits, so scenario.actions must not change during the
// run.
engine::Routine ScenarioRunner::PlayActions() {
    for (const ScenarioAction& action : scenario.actions) {
        engine::WaitUntil due{[this, at = action.at] { return Elapsed() >= at; }};
        co_await due;
        // Branch choices of the walk go first: an action never interleaves with one.
        engine::WaitWhile choosing{[this] { return holdWalk_; }};
        co_await choosing;
        engine::Coroutine run = StartCoroutine(RunAction(action));
        co_await run;
    }
    actionsDone_ = true;
    // Update measures the closing tail from here when the scenario has no walk.
    actionsEndedAt_ = Elapsed();
}

// Carries out one action according to its kind and waits until it is through. Failures go to
// ActionFailed and the routine carries on to its end, so one bad action does not keep later ones
// from running.
engine::Routine ScenarioRunner::RunAction(const ScenarioAction& a) {
    using engine::WaitForSeconds;
    // Taken before the action runs, so a success line shows when the action began, while
    // ActionFailed stamps the moment of failure. A language choice begun at 10 s that fails at 12
    // s is reported at 12.
    const std::string at = "scenario: " + Seconds(Elapsed()) + " ";
    UIoperationConnect* ui = ScreenDriver::Controller();
    std::string error;
    if (a.kind == "tap") {
        if (a.hasPoint) {
            ScreenDriver::TapPoint(engine::Vector2(a.x, a.y));
            Say(at + "tap at (" + std::to_string(static_cast<int>(a.x)) + ", " +
                std::to_string(static_cast<int>(a.y)) + ")");
        } else if (ScreenDriver::TapPath(a.path, &error)) {
            Say(at + "tap " + a.path);
        } else {
            ActionFailed("tap: " + error);
        }
        co_await WaitForSeconds{0.1};
    } else if (a.kind == "back") {
        ScreenDriver::Back();
        Say(at + "back");
        co_await WaitForSeconds{0.1};
    } else if (a.kind == "choose-branch") {
        // Stops the walk clock and keeps Update from starting a leg's choice while this one has
        // the screen. It is released before the result is examined, so a failure frees the walk as
        // well.
        holdWalk_ = true;
        engine::Coroutine choose = StartCoroutine(ScreenDriver::ChooseBranch(a.number, &error));
        co_await choose;
        holdWalk_ = false;
        if (error.empty()) {
            Say(at + "branch " + std::to_string(a.number) + " chosen on the screen");
        } else {
            ActionFailed("choose-branch " + std::to_string(a.number) + ": " + error);
        }
    } else if (a.kind == "language") {
        holdWalk_ = true;
        engine::Coroutine choose = StartCoroutine(ScreenDriver::ChooseLanguage(a.number, &error));
        co_await choose;
        holdWalk_ = false;
        if (error.empty()) {
            Say(at + "language " + kScenarioLanguages[a.number] + " chosen on the screen");
        } else {
            ActionFailed("language " + std::to_string(a.number) + ": " + error);
        }
    } else if (a.kind == "ar") {
        engine::ui::Toggle* toggle = ui ? ui->mainconvertButtons[0].get() : nullptr;
        if (!toggle) {
            ActionFailed("ar: no AR toggle on the screen");
        } else {
            // The toggle is tapped only when its state differs from the one asked for, because a
            // tap on one that already matches would flip it the wrong way.
            if (toggle->isOn() != a.on && !ScreenDriver::TapPath("Canvas/MainMenu/TopBar/ARToggle", &error)) {
                ActionFailed("ar: " + error);
            }
            Say(at + "AR " + (a.on ? "on" : "off"));
            co_await WaitForSeconds{0.2};
        }
    } else if (a.kind == "focus") {
        // Focus and pause are fed as a pair with opposite values: losing focus also pauses,
        // gaining it resumes. The wait for the next frame lets the app see the change before
        // another action follows.
        engine::Input::FeedFocus(a.on);
        engine::Input::FeedPause(!a.on);
        Say(at + (a.on ? "focus gained" : "focus lost"));
        co_await engine::NextFrame{};
    } else if (a.kind == "permission") {
        sdk::android::PermissionState state{};
        sdk::android::ParsePermissionState(a.state, &state);
        sdk::android::AndroidPlatform::SetPermission(a.name, state);
        Say(at + "permission " + a.name + " " + a.state);
    } else if (a.kind == "screenshot") {
        if (!screenshot) {
            // A build that cannot draw skips the picture without counting a failure, so the same
            // scenario can still exit with 0 there.
            Say(at + "screenshot " + a.file + " skipped: this build draws nothing");
        } else if (screenshot(a.file, &error)) {
            Say(at + "screenshot " + a.file);
        } else {
            ActionFailed("screenshot " + a.file + ": " + error);
        }
    } else if (a.kind == "expect") {
        // Searches everything captured since Start, so a line logged well before this action
        // satisfies it too. The visible labels are consulted only when the log has no match.
        const bool logged = runLog_ && runLog_->ContainsSubstring(a.text);
        if (logged || ScreenDriver::IsLabelVisible(a.text)) {
            Say(at + "expect \"" + a.text + "\": " + (logged ? "logged" : "shown"));
        } else {
            ActionFailed("expect \"" + a.text + "\": no log line and no visible label contains it");
        }
    } else if (a.kind == "wait") {
        co_await WaitForSeconds{a.seconds};
    } else if (a.kind == "photo" || a.kind == "record") {
        engine::Coroutine capture = StartCoroutine(Capture(a));
        co_await capture;
    } else if (a.kind == "developer-mode" || a.kind == "select" || a.kind == "nudge" || a.kind == "apply" ||
               a.kind == "reset" || a.kind == "all-reset" || a.kind == "upload") {
        std::string done;
        // Picks the staff routine without running it to its end; that happens in the co_await
        // below. error and done belong to this frame and outlive the routine that fills them.
        // Kinds not named in the chain (apply, reset, all-reset) fall through to Press, which gets
        // the kind itself.
        engine::Routine staff =
            a.kind == "developer-mode" ? DevelopDriver::EnterDeveloperMode(a.code, &error)
            : a.kind == "select"       ? DevelopDriver::Select(a.path, &error, &done)
            : a.kind == "nudge"
                ? DevelopDriver::Nudge(a.name, {a.value[0], a.value[1], a.value[2]}, &error, &done)
            : a.kind == "upload" ? DevelopDriver::Upload(a.name, &error, &done)
                                 : DevelopDriver::Press(a.kind, &error, &done);
        engine::Coroutine run = StartCoroutine(std::move(staff));
        co_await run;
        if (!error.empty()) {
            ActionFailed(a.kind + ": " + error);
        } else {
            if (a.kind == "upload") ++outcome_.uploads;
            Say(at + (a.kind == "developer-mode" ? std::string("developer mode opened") : done));
        }
    }
    // Counts actions carried out, failed ones included. The failure count has other sources as
    // well, so three good actions and one failed leg choice read "3 actions, 1 failed".
    ++outcome_.actionsDone;
}

// Compares the album as it is now with the baseline from Start. The result covers the whole run,
// so a caller interested in a single capture has to compare sizes before and after.
std::vector<std::string> ScenarioRunner::NewInAlbum(const std::string& album) const {
    std::vector<std::string> out;
    for (const auto& file : sdk::gallery::NativeGallery::Files(album)) {
        const std::string name = file.filename().string();
        if (!galleryAtStart_.contains(album + "/" + name)) out.push_back(name);
    }
    return out;
}

// Presses the capture control and then waits for the file to show up in the gallery, since a press
// without an error does not prove that anything was saved.
engine::Routine ScenarioRunner::Capture(const ScenarioAction& a) {
    const bool photo = a.kind == "photo";
    const std::string album = photo ? ARCameraShot::kImagesAlbum : ARCameraShot::kVideosAlbum;
    // Taken before the press so that earlier captures of this run do not count: with two photos
    // already added, only a third one ends the wait as a success.
    const std::size_t before = NewInAlbum(album).size();
    std::string error;
    engine::Coroutine press = StartCoroutine(photo ? ScreenDriver::TakePhoto(&error)
                                                   : ScreenDriver::RecordVideo(a.seconds, &error));
    co_await press;
    if (!error.empty()) {
        ActionFailed(a.kind + ": " + error);
        co_return;
    }
    // A video is written behind the screen; the capture is idle again once the gallery has it (or not).
    engine::Ref<ARCameraShot> shot(engine::Player::Current().FindObjectOfType<ARCameraShot>());
    // Both clocks must pass the limit before the wait gives up. If simulated time jumps 100 s
    // ahead within 2 s of real time, the encoder still has the rest of its 30 real seconds.
    const double since = Elapsed(), sinceWall = wallClock ? wallClock() : WallSeconds();
    engine::WaitUntil landed{[this, shot, album, before, photo, since, sinceWall] {
        if (NewInAlbum(album).size() > before) return true;
        // No video is coming once the capture is idle without one.
        if (!photo && (!shot || !shot->IsRecording())) return true;
        return Elapsed() - since > kCaptureLimitSeconds &&
               (wallClock ? wallClock() : WallSeconds()) - sinceWall > kCaptureLimitSeconds;
    }};
    co_await landed;
    // The wait ends in the same way for a saved file, an idle capture and a timeout, so the album
    // is read again to tell success from failure.
    const std::vector<std::string> added = NewInAlbum(album);
    if (added.size() <= before) {
        ActionFailed(a.kind + ": nothing reached the gallery's \"" + album + "\" album");
        co_return;
    }
    std::string what = "photo";
    if (!photo) {
        char text[48];
        std::snprintf(text, sizeof text, "video of %.1f s", a.seconds);
        what = text;
    }
    Say("scenario: " + Seconds(Elapsed()) + " " + what + " saved as " + album + "/" + added.back());
}

// The checks go from the earliest stage to the latest. The target count comes first because a
// tracker without targets may have no pending loads either and would otherwise pass as ready. A
// scene without an AssetBundleMarker has no refresh to wait for.
std::string ScenarioRunner::NotReadyBecause() const {
    const sdk::ar::ImageTracker* tracker = session_ ? session_->imageTracker() : nullptr;
    if (!tracker || tracker->targetCount() == 0) return "no marker list from the cloud";
    if (tracker->pendingLoads() > 0) return "marker images still loading";
    const auto* updater = engine::Player::Current().FindObjectOfType<AssetBundleMarker>(true);
    if (updater && updater->IsUpdating()) return "marker images still being refreshed from the cloud";
    return {};
}

// Called every frame while the run goes on, it finds content by looking for a child under the
// marker's node. Each marker is reported once, and the time noted in spawnedAt_ is what PlayTaps
// and PlayShots count their delays from.
void ScenarioRunner::ReportSpawns() {
    for (const std::string& name : scenario.Markers()) {
        if (outcome_.spawned.contains(name)) continue;
        const int group = EasyARController::RegionGroupOf(name);
        DataManager* registry = DataManager::Instance();
        // A negative group means that the marker is shared by all branches and hangs under the
        // common parent; otherwise the group is the index of its toggleable parent.
        engine::GameObject* parent =
            group < 0 ? registry->commonObjects.get() : registry->toggleableObjects[std::size_t(group)].get();
        engine::Transform* node = parent ? parent->transform()->Find(name) : nullptr;
        // A node without children is a marker whose content has not arrived yet; it is looked at
        // again in the next frame.
        if (!node || node->childCount() == 0) continue;
        engine::Transform* content = node->GetChild(0);
        outcome_.spawned.insert(name);
        spawnedAt_[name] = Elapsed();
        std::string behaviour = "; no exhibit behaviour";
        if (content->gameObject()->GetComponent<BaseArContent>())
            behaviour = "; behaviour " + ExhibitRegistry::ResolveClassName(name);
        if (content->gameObject()->GetComponent<ObjectInteraction>()) behaviour += ", taps";
        Say("scenario: " + Seconds(Elapsed()) + " spawned " + content->gameObject()->name() + " under " +
            name + " (" + parent->name() + "), local position " + Vec(content->localPosition()) +
            ", rotation " + Vec(content->localEulerAngles()) + ", scale " + Vec(content->localScale()) +
            "; " + std::to_string(content->childCount()) + " parts" + behaviour);
        // The parts the cloud's document moved (staff edits have raised their versions).
        const auto placement = controller_ && controller_->assetbundleOperator
                                   ? controller_->assetbundleOperator->GetAssetBundleTransformData(name)
                                   : nullptr;
        // Having no placement data is normal here and just ends the report for this marker.
        if (!placement) continue;
        for (const auto& record : placement->ChangeTransformData) {
            Say("scenario: " + Seconds(Elapsed()) + "   placed part " + record->Name().value_or("") +
                " (version " + std::to_string(record->Version()) + "), local position " +
                Vec(record->Position()) + ", rotation " + Vec(record->Rotation().eulerAngles()) + ", scale " +
                Vec(record->Scale()));
        }
    }
}

// Feeds each tap once, a set time after its marker's content appeared. With content seen at 12.4 s
// and a delay of 2, the tap goes out in the first frame at or after 14.4 s. If the content never
// spawns the tap is not played, and the end of the run does not wait for it.
void ScenarioRunner::PlayTaps() {
    // Sizes the flags on the first call; later calls leave them as they are. The list of taps must
    // keep its order and length during the run, as flags and taps are matched by index.
    tapped_.resize(scenario.taps.size(), false);
    for (std::size_t i = 0; i < scenario.taps.size(); ++i) {
        const ScenarioTap& tap = scenario.taps[i];
        auto spawned = spawnedAt_.find(tap.marker);
        if (tapped_[i] || spawned == spawnedAt_.end() || Elapsed() < spawned->second + tap.after) continue;
        tapped_[i] = true;
        engine::Input::FeedTap({tap.x, tap.y});
        ++outcome_.taps;
        // Who takes it: the interactive contents shown and past their hint delay.
        std::string takers;
        for (ObjectInteraction* interaction :
             engine::Player::Current().FindObjectsOfType<ObjectInteraction>()) {
            if (!interaction->interactable) continue;
            takers += (takers.empty() ? "" : ", ") + interaction->markerName();
        }
        // Counts the tap once however many contents were ready for it, so handledTaps cannot
        // exceed taps.
        if (!takers.empty()) ++outcome_.handledTaps;
        Say("scenario: " + Seconds(Elapsed()) + " tap at (" + std::to_string(int(tap.x)) + ", " +
            std::to_string(int(tap.y)) + ") for " + tap.marker + ": " +
            (takers.empty() ? "nothing ready" : "taken by " + takers));
    }
}

// Works like PlayTaps, with pictures in place of taps. A shot is marked as played before it is
// tried, so a failed or skipped one is not repeated in every following frame.
void ScenarioRunner::PlayShots() {
    shot_.resize(scenario.shots.size(), false);
    for (std::size_t i = 0; i < scenario.shots.size(); ++i) {
        const ScenarioShot& shot = scenario.shots[i];
        auto spawned = spawnedAt_.find(shot.marker);
        if (shot_[i] || spawned == spawnedAt_.end() || Elapsed() < spawned->second + shot.after) continue;
        shot_[i] = true;
        const std::string at = "scenario: " + Seconds(Elapsed()) + " ";
        std::string error;
        if (!screenshot) {
            Say(at + "screenshot " + shot.file + " skipped: this build draws nothing");
        } else if (screenshot(shot.file, &error)) {
            Say(at + "screenshot " + shot.file + " of " + shot.marker);
        } else {
            ActionFailed("screenshot " + shot.file + ": " + error);
        }
    }
}

// One frame of the run. Until the guide is ready nothing but the time limit is examined; after
// that the order matters: the clock moves first, then a due branch is started, then spawns are
// recorded before the taps and shots that depend on them, and the end is tested last.
void ScenarioRunner::Update() {
    if (finished_ || !controller_) return;
    if (!ready_) {
        const std::string waiting = NotReadyBecause();
        if (waiting.empty()) {
            ready_ = true;
        } else if (engine::Player::Current().time().unscaledTime - createdAt_ >= kReadyLimitSeconds &&
                   (wallClock ? wallClock() : WallSeconds()) - createdAtWall_ >= kReadyLimitSeconds) {
            finished_ = true;
            char limit[32];
            std::snprintf(limit, sizeof limit, "%g", kReadyLimitSeconds);
            Say("scenario: not ready to track after " + std::string(limit) + " s: " + waiting);
            if (quitWhenDone) engine::Application::Quit(kNotReadyExitCode);
            return;
        }
        if (!ready_) return;
    }
    const double t = Elapsed();
    // Moves only after the first leg's choice and outside any hold, so time spent in menus does
    // not use up the walk.
    if (walking_ && !holdWalk_) walkTime_ += engine::Player::Current().time().unscaledDeltaTime;
    // Published even when held: the camera then reads the same time again and stays where it is.
    if (walkClock) walkClock->seconds.store(walkTime_);
    // The first switch is due at 0 and so fires in the first ready frame, while walkTime_ is still
    // 0. A hold taken by an action delays a due switch but does not drop it.
    if (!holdWalk_ && nextSwitch_ < branchSwitches_.size() &&
        branchSwitches_[nextSwitch_].first <= walkTime_) {
        // The index moves on before the choice begins, so a switch is used once, whether or not it
        // succeeds.
        const int branch = branchSwitches_[nextSwitch_++].second;
        // Set here and not left to the coroutine, so that the end test further down already sees
        // the hold in this frame.
        holdWalk_ = true;
        StartCoroutine(ChooseLegBranch(branch));
    }
    ReportSpawns();
    PlayTaps();
    PlayShots();
    const int failures = static_cast<int>(failureLog_->Count(kSpawnFailed));
    // The count covers the whole run, so a line is written only when it has risen: going from 1 to
    // 3 gives one line that says 3.
    if (failures > outcome_.failures) {
        Say("scenario: " + Seconds(t) + " a spawn failed (" + std::to_string(failures) + " so far)");
        outcome_.failures = failures;
    }
    // Measured on the walk clock: a walk of 60 s with a tail of 5 ends at 65 walked seconds,
    // however long the branch choices took.
    const bool walkDone =
        scenario.walk.empty() || (walking_ && walkTime_ >= walkSeconds + scenario.tailSeconds);
    // With a walk, the tail is part of walkDone and it is enough that the actions are over.
    // Without one, the tail runs from the end of the last action, so late effects can still be
    // reported.
    const bool actionsOver =
        actionsDone_ && (!scenario.walk.empty() || t >= actionsEndedAt_ + scenario.tailSeconds);
    // Switches left over or a choice in progress also keep the run open, so no leg is cut from the
    // report.
    if (!walkDone || !actionsOver || nextSwitch_ < branchSwitches_.size() || holdWalk_) return;

    finished_ = true;
    const auto markers = scenario.Markers();
    std::vector<std::string> missed;
    for (const auto& name : markers) {
        if (!outcome_.spawned.contains(name)) missed.push_back(name);
    }
    std::string line = "scenario: done: " + std::to_string(outcome_.found.size()) + " of " +
                       std::to_string(markers.size()) + " markers found, " +
                       std::to_string(outcome_.spawned.size()) + " with content, " +
                       std::to_string(outcome_.failures) + " failed spawns, " +
                       std::to_string(outcome_.falseFinds.size()) + " false finds";
    if (!scenario.taps.empty())
        line += ", " + std::to_string(outcome_.taps) + " taps (" + std::to_string(outcome_.handledTaps) +
                " taken)";
    line += "; " + std::to_string(outcome_.actionsDone) + " actions, " +
            std::to_string(outcome_.actionsFailed) + " failed";
    // Photos and videos are counted from the albums themselves, and only for scenarios that
    // capture something, so other summaries do not carry a line of zeros.
    if (captures_) {
        outcome_.photos = static_cast<int>(NewInAlbum(ARCameraShot::kImagesAlbum).size());
        outcome_.videos = static_cast<int>(NewInAlbum(ARCameraShot::kVideosAlbum).size());
        line += "; " + std::to_string(outcome_.photos) + " photos and " + std::to_string(outcome_.videos) +
                " videos in the gallery";
    }
    if (std::any_of(scenario.actions.begin(), scenario.actions.end(),
                    [](const ScenarioAction& a) { return a.kind == "upload"; }))
        line += "; " + std::to_string(outcome_.uploads) + " uploads";
    if (!missed.empty()) {
        line += "; no content for";
        for (const auto& name : missed) line += " " + name;
    }
    Say(line);
    // The exit code depends on failed actions alone. Missing content, failed spawns and false
    // finds are named in the summary but leave the code at 0.
    if (quitWhenDone) engine::Application::Quit(outcome_.actionsFailed > 0 ? 1 : 0);
}

// The handlers added in Start capture this, so they must be removed before the component goes away
// or the session would call into a dead object. When Start found no controller there is no session
// and nothing to remove.
void ScenarioRunner::OnDestroy() {
    if (session_) {
        session_->TargetFound.Remove(foundToken_);
        session_->TargetLost.Remove(lostToken_);
    }
}

}  // namespace vellora::scenes
