/*
 * Declares a family of BaseArContent subclasses that share one shape: a SetContentForAos hook and
 * a SetContentForIos hook, each handed the content as the bundle object. Where a class has a
 * private helper, it takes that same bundle pointer. No class here adds a field, so nothing found
 * during one call is remembered in these types for the next. Only mjj71 also overrides SetContent.
 */
#pragma once
// The exhibit behaviours of the Jeju markers (m-jj-*): one-time corrections of objects, particle
// systems and shaders of each content.
//
// Threads: main thread only. Ownership: owned by the content root's game object.

#include "exhibits/BaseArContent.h"

namespace vellora {

// UpdateContents is private and not virtual, so its name and parameters can change inside this
// class alone. The two hooks must keep the base signature, or override stops the build.
class ArContent_mjj00 : public BaseArContent {
public:
    void SetContentForAos(engine::GameObject* bundle) override;
    void SetContentForIos(engine::GameObject* bundle) override;

private:
    void UpdateContents(engine::GameObject* bundle);
};

class ArContent_mjj12 : public BaseArContent {
public:
    void SetContentForAos(engine::GameObject* bundle) override;
    void SetContentForIos(engine::GameObject* bundle) override;

private:
    void SetShader(engine::GameObject* bundle);
};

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

// With no helper and no field of its own, this type leaves its hooks only the bundle and inherited
// state to work from.
class ArContent_mjj55 : public BaseArContent {
public:
    void SetContentForAos(engine::GameObject* bundle) override;
    void SetContentForIos(engine::GameObject* bundle) override;
};

class ArContent_mjj57 : public BaseArContent {
public:
    void SetContentForAos(engine::GameObject* bundle) override;
    void SetContentForIos(engine::GameObject* bundle) override;
};

class ArContent_mjj58 : public BaseArContent {
public:
    void SetContentForAos(engine::GameObject* bundle) override;
    void SetContentForIos(engine::GameObject* bundle) override;
};

class ArContent_mjj63 : public BaseArContent {
public:
    void SetContentForAos(engine::GameObject* bundle) override;
    void SetContentForIos(engine::GameObject* bundle) override;
};

class ArContent_mjj66 : public BaseArContent {
public:
    void SetContentForAos(engine::GameObject* bundle) override;
    void SetContentForIos(engine::GameObject* bundle) override;

private:
    void Process(engine::GameObject* bundle);
};

// Overriding SetContent takes the place of the base version: a call through a BaseArContent
// pointer lands here, and the base body runs only if the override calls it.
class ArContent_mjj71 : public BaseArContent {
public:
    void SetContent(engine::GameObject* bundle) override;  // nothing
    void SetContentForAos(engine::GameObject* bundle) override;
    void SetContentForIos(engine::GameObject* bundle) override;
};

}  // namespace vellora
