#pragma once
// The GLSL programs behind the shader families: a variant per kind and features, compiled on first use.
// engine/render internal.

#include <map>
#include <string>

#include "engine/render/ShaderFamilies.h"
#include "engine/render/detail/Gl.h"

namespace engine::render::detail {

// One interleaved vertex for every program: position, normal, uv, colour.
struct Vertex {
    float px, py, pz;
    float nx, ny, nz;
    float u, v;
    float r, g, b, a;
};

// LitShadowed is Lit reading the shadow map: a separate program, since a uniform switch still costs the
// shadow taps on every fragment in llvmpipe's SIMD code.
enum class ProgramKind {
    Lit,
    Unlit,
    Particle,
    Sprite,
    DepthMask,
    ShadowCatcher,
    Error,
    ShadowDepth,
    Text,
    LitShadowed,
    Standard,  // metallic / smoothness (StandardMaterial.h), lit in linear light, written in sRGB
    StandardShadowed,
    Background,  // the camera picture as it is: nothing but its texture
    Count
};

struct Program {
    GLuint id = 0;
    GLint model = -1, viewProj = -1, normalMat = -1, st = -1, flipV = -1;
    GLint color = -1, mainTex = -1, cutoff = -1, emission = -1, tintScale = -1, premultiply = -1;
    GLint lightDir = -1, lightColor = -1, ambient = -1;
    GLint shadowMap = -1, shadowMatrix = -1, shadowOn = -1, shadowStrength = -1;
    GLint cameraPos = -1, metallic = -1, smoothness = -1, glossMapScale = -1, normalScale = -1;
    GLint occlusionStrength = -1;
    GLint jointCount = -1, joints = -1;  // the skinned variants
};

// What a draw needs of its program beyond the kind, as bits: each makes a variant of its own (a
// Standard map bit sits kMapShift up).
enum ProgramFeature { kCutout = 1, kSkinned = 2, kBaseMap = 4 };
constexpr int kMapShift = 8;

class Programs {
public:
    // False with the compiler's log in *error.
    bool Build(std::string* error);
    void Release();
    // The variant with these features, compiled on first use (the error program if the driver refuses it).
    const Program& Get(ProgramKind kind, int features = 0);
    // Joints a skinned draw may have on the GPU; skins with more are skinned on the CPU.
    int maxJoints() const { return maxJoints_; }
    static constexpr int kJointCap = 128;

private:
    const Program* Make(ProgramKind kind, int features, std::string* error);

    std::map<int, Program> programs_;  // by kind and the features its source reads
    int maxJoints_ = 0;
    std::string lastError_;
};

ProgramKind ProgramFor(ShaderFamily family);

// Texture units of the Standard program's maps (0 is _MainTex, 1 the shadow map).
enum StandardUnit { kMetalGlossUnit = 2, kMetalRoughUnit, kNormalUnit, kOcclusionUnit, kEmissionUnit };
// Bits of its uMaps uniform: which maps are bound.
enum StandardMapBit {
    kHasMetalGloss = 1,
    kHasMetalRough = 2,
    kHasNormal = 4,
    kHasOcclusion = 8,
    kHasEmission = 16,
    kSmoothnessFromBase = 32
};

}  // namespace engine::render::detail
