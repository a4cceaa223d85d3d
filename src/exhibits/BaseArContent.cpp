/*
 * Prepares a spawned content by swapping its materials' shaders for the app's own and then running
 * the platform's set-up. SetStandardShader sends mesh materials to RebindMeshMaterial and those of
 * other renderers to RebindOtherMaterial, and treats UI images last. Lookups go by the shader's
 * current name, so that name is read before the shader changes. The exceptions for single markers
 * depend on the root object's name, so renaming a root changes its treatment.
 */
#include "exhibits/BaseArContent.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/effects/ParticleSystemRenderer.h"
#include "engine/rendering/Renderer.h"
#include "engine/rendering/Shader.h"
#include "engine/rendering/SkinnedMeshRenderer.h"
#include "engine/services/Application.h"
#include "engine/services/Debug.h"
#include "engine/ui/Image.h"

namespace vellora {

namespace {

using engine::Shader;

bool Contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

std::string Lower(std::string text) {
    // tolower is undefined for negative values other than EOF, so each char passes through as
    // unsigned char; a non-ASCII byte is negative where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string WithoutSpaces(std::string text) {
    std::erase(text, ' ');
    return text;
}

Shader* FoundOrLegacy(const std::string& name) {
    if (Shader* shader = Shader::Find(name)) return shader;
    // For example, Particles/Additive that is not found as such is tried as Legacy
    // Shaders/Particles/Additive.
    return Shader::Find("Legacy Shaders/" + name);
}

void RebindMeshMaterial(engine::Material& material, const std::string& rootName,
                        const engine::Renderer& renderer) {
    const std::string name = material.shader()->name();
    // Queue and mode are read before SetShader so that the values in use can be written back after
    // the change.
    const int queue = material.renderQueue();
    const float mode = material.HasProperty("_Mode") ? material.GetFloat("_Mode") : 0.0f;
    Shader* replacement = Shader::Find(name);
    if (!replacement) replacement = Shader::Find("Standard");
    // The marker tests look for a substring, so a root called m-kc-00(Clone) matches too. For this
    // marker, materials with another shader stay as they are.
    if (Contains(rootName, "m-kc-00")) {
        if (name == "Matte Shadow Mask") material.SetShader(replacement);
        return;
    }
    if (Contains(rootName, "m-jj-46")) return;
    if (Contains(rootName, "m-sg-64")) {
        if (Contains(renderer.gameObject()->name(), "MattePaint")) {
            material.SetShader(replacement);
            material.SetRenderQueue(queue);
        }
        return;
    }
    material.SetShader(replacement);
    material.SetRenderQueue(queue);
    if (Lower(name) == "standard") material.SetFloat("_Mode", mode);
}

void RebindOtherMaterial(engine::Material& material, bool particle) {
    if (particle) {
        // The special cases below test this earlier name, and their choice replaces the result of
        // the lookup. Particles/Additive (Soft + Mult), for example, matches once its spaces are
        // gone and ends up with the plain Additive shader.
        const std::string before = material.shader()->name();
        material.SetShader(FoundOrLegacy(before));
        if (before == "Particles/~Additive-Multiply") {
            material.SetShader(Shader::Find("Legacy Shaders/Particles/~Additive-Multiply"));
        } else if (before.starts_with("KriptoFX/")) {
            material.SetShader(Shader::Find("Legacy Shaders/Particles/Additive"));
        } else if (Contains(WithoutSpaces(before), "Particles/Additive(Soft+Mult)")) {
            material.SetShader(Shader::Find("Legacy Shaders/Particles/Additive"));
        }
    }
    // Last resort for particle and other renderers alike; a non-particle material that does not
    // show the error shader keeps the one it came with.
    if (material.shader()->name() == Shader::kErrorShaderName) {
        material.SetShader(Shader::Find(particle ? "Legacy Shaders/Particles/Additive" : "Standard"));
    }
}

}  // namespace

bool BaseArContent::IsIosPlatform() {
    return engine::Application::platform() == engine::RuntimePlatform::IPhonePlayer;
}

void BaseArContent::SetContent(engine::GameObject* bundle) {
    // The shader pass goes first, as it would undo shaders picked by the platform set-up if it ran
    // later.
    SetStandardShader(bundle);
    SetContentForPlatform(bundle);
}

void BaseArContent::SetContentForPlatform(engine::GameObject* bundle) {
    if (IsIosPlatform()) {
        SetContentForIos(bundle);
    } else {
        // Every platform other than IPhonePlayer takes this branch.
        SetContentForAos(bundle);
    }
}

void BaseArContent::SetStandardShader(engine::GameObject* root) {
    if (engine::IsNull(root)) return;
    const std::string rootName = root->name();
    for (engine::Renderer* renderer : root->GetComponentsInChildren<engine::Renderer>(true)) {
        if (renderer->sharedMaterials().empty()) continue;
        const bool mesh = dynamic_cast<engine::MeshRenderer*>(renderer) != nullptr ||
                          dynamic_cast<engine::SkinnedMeshRenderer*>(renderer) != nullptr;
        const bool particle = dynamic_cast<engine::ParticleSystemRenderer*>(renderer) != nullptr;
        for (const auto& material : renderer->materials()) {
            if (!material) continue;
            if (mesh) {
                RebindMeshMaterial(*material, rootName, *renderer);
            } else {
                RebindOtherMaterial(*material, particle);
            }
        }
    }
    for (engine::ui::Image* image : root->GetComponentsInChildren<engine::ui::Image>(true)) {
        const auto material = image->material();
        if (!material) continue;
        material->SetShader(FoundOrLegacy(material->shader()->name()));
        if (material->shader()->name() == Shader::kErrorShaderName) {
            engine::Debug::Log(gameObject()->name() + " : " + material->shader()->name());
        }
    }
}

}  // namespace vellora
