/*
 * Applies fixed corrections to five exhibits, finding the objects by exact name. Both platforms
 * get the same treatment, apart from the platform flag that one exhibit passes on to the shared
 * edits. Most of the work is done once during set-up: scales, start sizes, positions and an added
 * component. One exhibit also carries state, as its set-up fills a list of points that OnDisable
 * later walks to switch them off.
 */
#include "exhibits/ArContents_pk.h"

#include <string_view>

#include "engine/effects/ParticleSystem.h"
#include "engine/rendering/SkinnedMeshRenderer.h"
#include "exhibits/ContentWalk.h"
#include "exhibits/ExhibitEdits.h"
#include "util/TargetObjectDisable.h"

namespace vellora {

using engine::GameObject;
using engine::Vector3;

void ArContent_mpk02::SetContentForAos(GameObject* bundle) {
    CheckChilds(bundle);
}
void ArContent_mpk02::SetContentForIos(GameObject* bundle) {
    CheckChilds(bundle);
}

void ArContent_mpk02::CheckChilds(GameObject* bundle) {
    GameObject* line = walk::FirstNamed(bundle, "Line001");
    if (!line) return;
    engine::Transform* t = line->transform();
    // Only direct children are looked at, and the same name is treated by place: "Particle System
    // (1)" directly under Line001 is scaled to 3, while SetSize gives one inside particle_Set 1.5.
    for (int i = 0; i < t->childCount(); ++i) {
        GameObject* child = t->GetChild(i)->gameObject();
        if (child->name() == "Particle System (1)") {
            child->transform()->SetLocalScale({3, 3, 3});
        } else if (child->name() == "particle_Set") {
            SetSize(child);
        }
    }
}

void ArContent_mpk02::SetSize(GameObject* particleSet) {
    for (GameObject* object : walk::Objects(particleSet)) {
        if (object->name() == "Particle System") object->transform()->SetLocalScale({3, 3, 3});
        if (object->name() == "Particle System (1)") object->transform()->SetLocalScale({1.5f, 1.5f, 1.5f});
    }
}

void ArContent_mpk19::SetContentForAos(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle)) {
        if (object->name() != "effectSound") continue;
        auto* disable = object->GetComponent<TargetObjectDisable>();
        // Reuses a component already there, so repeating the set-up does not stack a second one on
        // the object.
        if (!disable) disable = object->AddComponent<TargetObjectDisable>();
        // With no children the target becomes null, which also overwrites one set earlier.
        disable->target = object->transform()->childCount() > 0 ? object->transform()->GetChild(0) : nullptr;
    }
}
void ArContent_mpk19::SetContentForIos(GameObject* bundle) {
    SetContentForAos(bundle);
}

void ArContent_mpk20::SetContentForAos(GameObject* bundle) {
    Process(bundle);
}
void ArContent_mpk20::SetContentForIos(GameObject* bundle) {
    Process(bundle);
}

void ArContent_mpk20::Process(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle)) {
        if (object->name() != "particle_05") continue;
        // The inner walk limits the change to splash drops reached from particle_05; those
        // elsewhere keep their scale.
        for (GameObject* each : walk::Objects(object)) {
            if (each->name() == "_Splash_Drops") each->transform()->SetLocalScale({0.3f, 0.3f, 0.3f});
        }
    }
    ApplyExhibitEdits(bundle, "m-bs-17", IsIosPlatform());  // the particle steps of m-bs-17
}

void ArContent_mpk22::SetContentForAos(GameObject* bundle) {
    UpdateContents(bundle);
}
void ArContent_mpk22::SetContentForIos(GameObject* bundle) {
    UpdateContents(bundle);
}

void ArContent_mpk22::UpdateContents(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle)) {
        if (object->name() == "etc") SetPoint(object);
    }
}

void ArContent_mpk22::SetPoint(GameObject* etc) {
    engine::Transform* t = etc->transform();
    for (int i = 0; i < t->childCount(); ++i) {
        GameObject* child = t->GetChild(i)->gameObject();
        const std::string& n = child->name();
        // Appends without clearing, so the points of several "etc" objects end up in one list for
        // OnDisable.
        if (n == "point_A" || n == "point_B" || n == "point_C" || n == "point_D") points.emplace_back(child);
    }
}

void ArContent_mpk22::OnDisable() {
    // Leaves the points off for the next showing until something turns them on. The handles are
    // borrowed, so each is tested in case its object is gone.
    for (const auto& point : points) {
        if (point) point->SetActive(false);
    }
}

void ArContent_mpk25::SetContentForAos(GameObject* bundle) {
    UpdateContents(bundle);
}
void ArContent_mpk25::SetContentForIos(GameObject* bundle) {
    UpdateContents(bundle);
}

void ArContent_mpk25::UpdateContents(GameObject* bundle) {
    if (GameObject* set = walk::FirstNamed(bundle, "Set_00")) SetParticle(set);
}

void ArContent_mpk25::SetParticle(GameObject* set) {
    // One child's exact name, the bounds of its start size and its place relative to Set_00.
    struct Row {
        std::string_view name;
        float lower, upper;
        Vector3 position;
    };
    static const Row rows[] = {
        {"Particle System (4)", 0.0f, 0.2f, {0.237f, 0.1f, -0.214f}},
        {"Particle System (3)", 0.2f, 0.4f, {0.114f, 0.129f, -0.189f}},
        {"Particle System (1)", 0.2f, 0.4f, {-0.15f, 0.073f, -0.208f}},
        {"Particle System", 0.2f, 0.4f, {-0.283f, 0.083f, -0.274f}},
    };
    engine::Transform* t = set->transform();
    for (int i = 0; i < t->childCount(); ++i) {
        GameObject* child = t->GetChild(i)->gameObject();
        auto* system = child->GetComponent<engine::ParticleSystem>();
        if (!system) continue;
        for (const Row& row : rows) {
            // Whole names are compared, so "Particle System" does not also catch "Particle System
            // (4)".
            if (child->name() != row.name) continue;
            // Only the two bounds are written; the mode of startSize stays as it was.
            system->main.startSize.constantMin = row.lower;
            system->main.startSize.constantMax = row.upper;
            child->transform()->SetLocalPosition(row.position);
        }
    }
}

}  // namespace vellora
