#pragma once
// The exhibit behaviours of the Jeju markers (m-jj-*): one-time corrections of objects, particle
// systems and shaders of each content.
//
// Threads: main thread only. Ownership: owned by the content root's game object.

#include "exhibits/BaseArContent.h"

namespace vellora {

class ArContent_mjj19 : public BaseArContent {
public:
    void SetContentForAos(engine::GameObject* bundle) override;
    void SetContentForIos(engine::GameObject* bundle) override;

private:
    void UpdateContents(engine::GameObject* bundle);
};

class ArContent_mjj35 : public BaseArContent {
public:
    void SetContentForAos(engine::GameObject* bundle) override;
    void SetContentForIos(engine::GameObject* bundle) override;

private:
    void UpdateContents(engine::GameObject* bundle);
};

class ArContent_mjj46 : public BaseArContent {
public:
    void SetContentForAos(engine::GameObject* bundle) override;
    void SetContentForIos(engine::GameObject* bundle) override;

private:
    void UpdateContents(engine::GameObject* bundle);
};

}  // namespace vellora
