#pragma once
// The exhibit behaviours of the Phuket markers (m-pk-*). m-pk-22 hides its point objects each time its
// content is hidden.
//
// Threads: main thread only. Ownership: owned by the content root's game object; points are borrowed.

#include <vector>

#include "engine/core/Object.h"
#include "exhibits/BaseArContent.h"

namespace vellora {

// The helpers form two levels: CheckChilds handles the children of one line object and hands a
// particle set among them to SetSize.
class ArContent_mpk02 : public BaseArContent {
public:
    void SetContentForAos(engine::GameObject* bundle) override;
    void SetContentForIos(engine::GameObject* bundle) override;

private:
    void CheckChilds(engine::GameObject* bundle);
    void SetSize(engine::GameObject* particleSet);
};

class ArContent_mpk19 : public BaseArContent {
public:
    void SetContentForAos(engine::GameObject* bundle) override;
    void SetContentForIos(engine::GameObject* bundle) override;
};

class ArContent_mpk20 : public BaseArContent {
public:
    void SetContentForAos(engine::GameObject* bundle) override;
    void SetContentForIos(engine::GameObject* bundle) override;

private:
    void Process(engine::GameObject* bundle);
};

class ArContent_mpk22 : public BaseArContent {
public:
    // Filled by SetPoint and read by OnDisable. The references don't own the objects, so test each
    // one before using it.
    std::vector<engine::Ref<engine::GameObject>> points;

    void SetContentForAos(engine::GameObject* bundle) override;
    void SetContentForIos(engine::GameObject* bundle) override;
    void OnDisable() override;

private:
    void UpdateContents(engine::GameObject* bundle);
    void SetPoint(engine::GameObject* etc);
};

// UpdateContents finds the set and SetParticle then works relative to it, so the positions it
// writes are local to that set.
class ArContent_mpk25 : public BaseArContent {
public:
    void SetContentForAos(engine::GameObject* bundle) override;
    void SetContentForIos(engine::GameObject* bundle) override;

private:
    void UpdateContents(engine::GameObject* bundle);
    void SetParticle(engine::GameObject* set);
};

}  // namespace vellora
