#include "scenes/ScenarioRunner.h"

#include <algorithm>
#include <cstdio>

#include "ar/EasyARController.h"
#include "core/DataManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/services/Application.h"
#include "engine/services/Debug.h"
#include "engine/services/Input.h"
#include "exhibits/BaseArContent.h"
#include "exhibits/ExhibitRegistry.h"
#include "exhibits/ObjectInteraction.h"
#include "sdk/ar/session/ARSession.h"
#include "sdk/ar/session/ImageTargetController.h"

namespace vellora::scenes {

namespace {

constexpr const char* kSpawnFailed = "증강 생성에 실패하였습니다.";

std::string Seconds(double t) {
    char text[32];
    std::snprintf(text, sizeof text, "%7.2f s", t);
    return text;
}

std::string Vec(const engine::Vector3& v) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.3f, %.3f, %.3f)", v.x, v.y, v.z);
    return text;
}

}  // namespace

ScenarioRunner::ScenarioRunner() = default;
ScenarioRunner::ScenarioRunner(const ScenarioRunner& other)
    : MonoBehaviour(other),
      scenario(other.scenario),
      visits(other.visits),
      walkSeconds(other.walkSeconds),
      report(other.report),
      quitWhenDone(other.quitWhenDone) {}
ScenarioRunner::~ScenarioRunner() = default;

void ScenarioRunner::Say(const std::string& line) const {
    if (report) {
        report(line);
    } else {
        engine::Debug::Log(line);
    }
}

double ScenarioRunner::Elapsed() const {
    return engine::Player::Current().time().unscaledTime - startedAt_;
}

void ScenarioRunner::Start() {
    startedAt_ = engine::Player::Current().time().unscaledTime;
    failureLog_ = std::make_shared<engine::LogCapture>();
    controller_ = engine::Ref(engine::Player::Current().FindObjectOfType<EasyARController>(true));
    if (!controller_) {
        Say("scenario: no AR controller in the scene");
        finished_ = true;
        return;
    }
    session_ = controller_->Session;

    // Each leg's branch is shown from the moment the walk turns to its first marker.
    std::size_t visit = 0;
    for (const auto& leg : scenario.walk) {
        const double at = visit < visits.size() ? visits[visit].enter : 0;
        branchSwitches_.emplace_back(at, leg.branch);
        visit += leg.markers.size();
    }
    Say("scenario: " + scenario.name + ": " + std::to_string(scenario.Markers().size()) + " markers, " +
        std::to_string(scenario.walk.size()) + " branches, " + Seconds(walkSeconds) + " of walking");
    controller_->SetIsAROn(true);
    if (session_) {
        foundToken_ = session_->TargetFound.Add([this](sdk::ar::ImageTargetController& target) {
            const engine::GameObject* node = target.gameObject();
            bool filmed = true;
            if (const sdk::ar::CameraFrame* frame = session_->latestFrame(); frame && frame->hasTruth) {
                filmed = std::any_of(frame->truth.begin(), frame->truth.end(),
                                     [&](const sdk::ar::TargetTruth& t) { return t.name == node->name(); });
            }
            outcome_.found.insert(node->name());
            if (!filmed) outcome_.falseFinds.insert(node->name());
            Say("scenario: " + Seconds(Elapsed()) + " found " + node->name() + " at " +
                Vec(node->transform()->position()) + (filmed ? "" : " (not in the camera's view: a false find)"));
        });
        lostToken_ = session_->TargetLost.Add([this](sdk::ar::ImageTargetController& target) {
            Say("scenario: " + Seconds(Elapsed()) + " lost " + target.gameObject()->name());
        });
    }
}

void ScenarioRunner::ReportSpawns() {
    for (const std::string& name : scenario.Markers()) {
        if (outcome_.spawned.contains(name)) continue;
        const int group = EasyARController::RegionGroupOf(name);
        DataManager* registry = DataManager::Instance();
        engine::GameObject* parent = group < 0 ? registry->commonObjects.get()
                                               : registry->toggleableObjects[std::size_t(group)].get();
        engine::Transform* node = parent ? parent->transform()->Find(name) : nullptr;
        if (!node || node->childCount() == 0) continue;
        engine::Transform* content = node->GetChild(0);
        outcome_.spawned.insert(name);
        spawnedAt_[name] = Elapsed();
        std::string behaviour = "; no exhibit behaviour";
        if (content->gameObject()->GetComponent<BaseArContent>())
            behaviour = "; behaviour " + ExhibitRegistry::ResolveClassName(name);
        if (content->gameObject()->GetComponent<ObjectInteraction>()) behaviour += ", taps";
        Say("scenario: " + Seconds(Elapsed()) + " spawned " + content->gameObject()->name() + " under " + name +
            " (" + parent->name() + "), local position " + Vec(content->localPosition()) + ", rotation " +
            Vec(content->localEulerAngles()) + ", scale " + Vec(content->localScale()) + "; " +
            std::to_string(content->childCount()) + " parts" + behaviour);
    }
}

void ScenarioRunner::PlayTaps() {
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
        for (ObjectInteraction* interaction : engine::Player::Current().FindObjectsOfType<ObjectInteraction>()) {
            if (!interaction->interactable) continue;
            takers += (takers.empty() ? "" : ", ") + interaction->markerName();
        }
        if (!takers.empty()) ++outcome_.handledTaps;
        Say("scenario: " + Seconds(Elapsed()) + " tap at (" + std::to_string(int(tap.x)) + ", " +
            std::to_string(int(tap.y)) + ") for " + tap.marker + ": " + (takers.empty() ? "nothing ready" : "taken by " + takers));
    }
}

void ScenarioRunner::Update() {
    if (finished_ || !controller_) return;
    const double t = Elapsed();
    while (nextSwitch_ < branchSwitches_.size() && branchSwitches_[nextSwitch_].first <= t) {
        const int branch = branchSwitches_[nextSwitch_++].second;
        controller_->SetRegionIndex(branch);
        Say("scenario: " + Seconds(t) + " branch " + std::to_string(branch));
    }
    ReportSpawns();
    PlayTaps();
    const int failures = static_cast<int>(failureLog_->Count(kSpawnFailed));
    if (failures > outcome_.failures) {
        Say("scenario: " + Seconds(t) + " a spawn failed (" + std::to_string(failures) + " so far)");
        outcome_.failures = failures;
    }
    if (t < walkSeconds + scenario.tailSeconds) return;

    finished_ = true;
    const auto markers = scenario.Markers();
    std::vector<std::string> missed;
    for (const auto& name : markers) {
        if (!outcome_.spawned.contains(name)) missed.push_back(name);
    }
    std::string line = "scenario: done: " + std::to_string(outcome_.found.size()) + " of " +
                       std::to_string(markers.size()) + " markers found, " + std::to_string(outcome_.spawned.size()) +
                       " with content, " + std::to_string(outcome_.failures) + " failed spawns, " +
                       std::to_string(outcome_.falseFinds.size()) + " false finds";
    if (!scenario.taps.empty())
        line += ", " + std::to_string(outcome_.taps) + " taps (" + std::to_string(outcome_.handledTaps) + " taken)";
    if (!missed.empty()) {
        line += "; no content for";
        for (const auto& name : missed) line += " " + name;
    }
    Say(line);
    if (quitWhenDone) engine::Application::Quit(0);
}

void ScenarioRunner::OnDestroy() {
    if (session_) {
        session_->TargetFound.Remove(foundToken_);
        session_->TargetLost.Remove(lostToken_);
    }
}

}  // namespace vellora::scenes
