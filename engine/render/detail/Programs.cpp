/*
 * Assembles GLSL programs from shared text: one vertex stage, one fragment head with helper
 * functions, and a short body per program kind. Preprocessor defines turn these into variants, and
 * each variant is linked once and kept under a key made of its kind and the feature bits it reads.
 * Build() must run first, since it fixes the joint array size and makes the error program that
 * Get() falls back on. After that Get() links missing variants at the first draw that asks for
 * them, and Release() deletes them all.
 */
#include "engine/render/detail/Programs.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/services/Debug.h"

namespace engine::render::detail {

namespace {

// Skinning, shared by every program (the vertex stage is one for all): up to 4 joints per vertex, their
// matrices relative to the renderer's own transform, in the skinned variant only.
const char* kSkinning = R"(
#ifdef SKINNED
layout(location = 4) in vec4 aJoints;
layout(location = 5) in vec4 aWeights;
uniform int uJointCount;
uniform mat4 uJoints[MAX_JOINTS];
mat4 Skin() {
    mat4 m = mat4(0.0);
    for (int k = 0; k < 4; ++k) {
        int j = int(aJoints[k]);
        if (aWeights[k] > 0.0 && j >= 0 && j < uJointCount) m += aWeights[k] * uJoints[j];
    }
    return m;
}
#else
mat4 Skin() { return mat4(1.0); }
#endif
)";

// Skinning comes before the model matrix, and normals take the same route through mat3(skin) and
// uNormalMat. uST scales the uv by xy and then adds zw: u = 0.25 with scale 2 and offset 0.5 gives
// 1.0. The flip is applied last, to the scaled value, so v = 0.25 becomes 0.75. The shadow
// position is taken from the skinned world position, so shadows follow the pose.
const char* kVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform vec4 uST;
uniform int uFlipV;
uniform mat4 uShadowMatrix;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
out vec4 vShadowPos;
out vec3 vWorldPos;
void main() {
    mat4 skin = Skin();
    vec4 world = uModel * (skin * vec4(aPos, 1.0));
    vWorldPos = world.xyz;
    gl_Position = uViewProj * world;
    vNormal = uNormalMat * (mat3(skin) * aNormal);
    vec2 uv = aUV * uST.xy + uST.zw;
    // Images are stored top row first: v = 0 (the bottom of the picture) is the last row.
    vUV = uFlipV != 0 ? vec2(uv.x, 1.0 - uv.y) : uv;
    vColor = aColor;
    vShadowPos = uShadowMatrix * world;
}
)";

// Lit() returns the share of light that arrives: 1.0 without shadows or outside the shadow map,
// otherwise the mean of 3x3 depth comparisons, weakened by uShadowStrength. With 6 of 9 samples
// lit and a strength of 0.5 it gives mix(1.0, 0.667, 0.5) = 0.833. Subtracting 0.002 from the
// depth keeps a surface from shadowing itself through rounding. Finish() multiplies the colour by
// alpha when uPremultiply is set, so bodies call it last.
const char* kFragmentHead = R"(
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in vec4 vShadowPos;
in vec3 vWorldPos;
out vec4 fragColor;
uniform vec4 uColor;
uniform sampler2D uMainTex;
uniform float uCutoff;
uniform vec3 uEmission;
uniform float uTintScale;
uniform int uPremultiply;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform sampler2DShadow uShadowMap;
uniform int uShadowOn;
uniform float uShadowStrength;
float Lit() {
#ifndef SHADOWS
    return 1.0;
#else
    if (uShadowOn == 0) return 1.0;
    vec3 p = vShadowPos.xyz / vShadowPos.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    vec2 texel = 1.0 / vec2(textureSize(uShadowMap, 0));
    float sum = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) sum += texture(uShadowMap, vec3(p.xy + vec2(x, y) * texel, p.z - 0.002));
    return mix(1.0, sum / 9.0, uShadowStrength);
#endif
}
// Without a base map the white texture would be sampled for nothing.
vec4 Base() {
#ifdef BASE_MAP
    return texture(uMainTex, vUV);
#else
    return vec4(1.0);
#endif
}
// Only cut-out variants discard: a shader that may discard tests depth after shading in llvmpipe, one that
// cannot tests it first and skips what is hidden.
void Cut(float alpha) {
#ifdef CUTOUT
    if (alpha < uCutoff) discard;
#endif
}
vec4 Finish(vec4 c) {
    if (uPremultiply != 0) c.rgb *= c.a;
    return c;
}
)";

// Lambert lighting. uLightDir points from the light towards the scene, hence the minus sign. Lit()
// scales only the direct light, so a fully shadowed surface keeps its ambient and emission. The
// vertex colour is not read.
const char* kLit = R"(
void main() {
    vec4 albedo = Base() * uColor;
    Cut(albedo.a);
    float ndl = max(dot(normalize(vNormal), -uLightDir), 0.0);
    vec3 c = albedo.rgb * (uAmbient + uLightColor * ndl * Lit()) + uEmission;
    fragColor = Finish(vec4(c, albedo.a));
}
)";
// Metallic / smoothness with a GGX lobe, Smith-Schlick visibility and Schlick Fresnel. Colours arrive linear
// (the base and emission maps are sRGB textures, decoded when sampled); the result is encoded to sRGB here.
// A light of intensity 1 on a white rough surface facing it gives white, as Lambert does.
const char* kStandard = R"(
uniform vec3 uCameraPos;
uniform float uMetallic;
uniform float uSmoothness;
uniform float uGlossMapScale;
uniform float uNormalScale;
uniform float uOcclusionStrength;
uniform sampler2D uMetalGlossMap;
uniform sampler2D uMetalRoughMap;
uniform sampler2D uNormalMap;
uniform sampler2D uOcclusionMap;
uniform sampler2D uEmissionMap;
float Pow5(float x) {
    float x2 = x * x;
    return x2 * x2 * x;
}
// The sRGB curve from three square roots (within 0.25 of a step of 255 of the exact power, which costs a
// log and an exponential per channel in llvmpipe).
vec3 Encode(vec3 c) {
    c = clamp(c, vec3(0.0), vec3(1.0));
    vec3 s1 = sqrt(c), s2 = sqrt(s1), s3 = sqrt(s2);
    vec3 curve = 0.662002687 * s1 + 0.684122060 * s2 - 0.323583601 * s3 - 0.0225411470 * c;
    return mix(c * 12.92, curve, step(vec3(0.0031308), c));
}
void main() {
    vec4 base = Base() * uColor * vColor;
    Cut(base.a);
    float metallic = uMetallic;
    float smoothness = uSmoothness;
#ifdef METAL_GLOSS_MAP
    vec4 mg = texture(uMetalGlossMap, vUV);
    metallic = mg.r;
    smoothness = mg.a * uGlossMapScale;
#endif
#ifdef SMOOTHNESS_FROM_BASE
    smoothness = Base().a * uGlossMapScale;
#endif
#ifdef METAL_ROUGH_MAP
    {
        vec4 mr = texture(uMetalRoughMap, vUV);
        metallic *= mr.b;
        smoothness = 1.0 - (1.0 - smoothness) * mr.g;
    }
#endif
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
#ifdef NORMAL_MAP
    {
        // A tangent frame from the screen-space derivatives of position and uv: no tangents needed.
        vec3 dp1 = dFdx(vWorldPos), dp2 = dFdy(vWorldPos);
        vec2 duv1 = dFdx(vUV), duv2 = dFdy(vUV);
        vec3 dp2perp = cross(dp2, n), dp1perp = cross(n, dp1);
        vec3 t = dp2perp * duv1.x + dp1perp * duv2.x;
        vec3 b = dp2perp * duv1.y + dp1perp * duv2.y;
        float scale = inversesqrt(max(max(dot(t, t), dot(b, b)), 1e-20));
        vec3 tn = texture(uNormalMap, vUV).xyz * 2.0 - 1.0;
        tn.xy *= uNormalScale;
        n = normalize(mat3(t * scale, b * scale, n) * tn);
    }
#endif
#ifdef OCCLUSION_MAP
    float occlusion = mix(1.0, texture(uOcclusionMap, vUV).g, uOcclusionStrength);
#else
    float occlusion = 1.0;
#endif
    vec3 v = normalize(uCameraPos - vWorldPos);
    vec3 l = -uLightDir;
    vec3 h = normalize(v + l);
    float ndl = max(dot(n, l), 0.0), ndv = max(dot(n, v), 1e-4), ndh = max(dot(n, h), 0.0);
    float vdh = max(dot(v, h), 0.0);
    float rough = max(1.0 - smoothness, 0.045);
    float a2 = rough * rough * rough * rough;
    float d = ndh * ndh * (a2 - 1.0) + 1.0;
    float distribution = a2 / (3.14159265 * d * d);
    float k = (rough + 1.0) * (rough + 1.0) / 8.0;
    float visibility = 1.0 / ((ndv * (1.0 - k) + k) * (ndl * (1.0 - k) + k) * 4.0);
    vec3 f0 = mix(vec3(0.04), base.rgb, metallic);
    vec3 fresnel = f0 + (1.0 - f0) * Pow5(1.0 - vdh);
    vec3 diffuse = (1.0 - fresnel) * (1.0 - metallic) * base.rgb;
    vec3 specular = distribution * visibility * fresnel * 3.14159265;
    vec3 direct = (diffuse + specular) * uLightColor * ndl * Lit();
    // The environment is the ambient colour all round: a diffuse part and a reflected part.
    vec3 fa = f0 + (max(vec3(smoothness), f0) - f0) * Pow5(1.0 - ndv);
    vec3 ambient = uAmbient * occlusion * ((1.0 - fa) * (1.0 - metallic) * base.rgb + fa * mix(0.25, 1.0, smoothness));
#ifdef EMISSION_MAP
    vec3 emission = uEmission * texture(uEmissionMap, vUV).rgb;
#else
    vec3 emission = uEmission;
#endif
    fragColor = Finish(vec4(Encode(direct + ambient + emission), base.a));
}
)";
// Ignores light, shadow and vertex colour; the output is the base map, if the variant has one,
// times uColor.
const char* kUnlit = R"(
void main() {
    vec4 c = Base() * uColor;
    Cut(c.a);
    fragColor = Finish(c);
}
)";
// Samples uMainTex directly instead of through Base(), so a texture must be bound even without the
// base map bit. uTintScale multiplies alpha as well as colour, and so also shifts what Cut()
// discards.
const char* kParticle = R"(
void main() {
    vec4 c = texture(uMainTex, vUV) * vColor * uColor * uTintScale;
    Cut(c.a);
    fragColor = Finish(c);
}
)";
// Writes the colour without Finish(), so uPremultiply has no effect on sprites.
const char* kSprite = R"(
void main() {
    vec4 c = Base() * vColor * uColor;
    Cut(c.a);
    fragColor = c;
}
)";
// Glyph atlases hold coverage in the red channel.
const char* kText = R"(
void main() {
    fragColor = vec4(vColor.rgb, vColor.a * texture(uMainTex, vUV).r) * uColor;
}
)";
// Shows the texture untouched: no tint, no lighting, no cut-out.
const char* kBackground = R"(
void main() { fragColor = texture(uMainTex, vUV); }
)";
// Reads no uniforms and never discards, so each covered fragment gives the same transparent black.
const char* kDepthMask = R"(
void main() { fragColor = vec4(0.0); }
)";
// Draws only the shadow, as black whose alpha grows with the shade; the rgb of uColor is ignored.
// Full shadow at strength 0.6 makes Lit() 0.4 and the shade 0.6, so with uColor.a = 0.5 the alpha
// is 0.3. Unshadowed parts get alpha 0.
const char* kShadowCatcher = R"(
void main() {
    float shade = 1.0 - Lit();
    fragColor = vec4(0.0, 0.0, 0.0, shade * uColor.a);
}
)";
const char* kError = R"(
void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }
)";

// Returns 0 on failure, with the driver's log in *error and the shader already deleted. On success
// the caller owns the shader.
GLuint Compile(GLenum type, const std::string& source, std::string* error) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The extra zeroed byte keeps the text terminated even when the driver reports a log
        // length of 0.
        std::vector<char> log(static_cast<std::size_t>(length) + 1, '\0');
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        *error = std::string("shader compile failed: ") + log.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The defines that make a variant: each leaves out what its draws do not use, since llvmpipe's SIMD code
// runs both sides of a branch on a uniform.
std::string Defines(bool shadows, int features) {
    std::string out = shadows ? "#define SHADOWS\n" : "";
    // The map bits arrive shifted up by kMapShift to stay clear of the general ones, so each is
    // shifted here before the test.
    const std::pair<int, const char*> names[] = {{kCutout, "CUTOUT"},
                                                 {kSkinned, "SKINNED"},
                                                 {kBaseMap, "BASE_MAP"},
                                                 {kHasMetalGloss << kMapShift, "METAL_GLOSS_MAP"},
                                                 {kHasMetalRough << kMapShift, "METAL_ROUGH_MAP"},
                                                 {kHasNormal << kMapShift, "NORMAL_MAP"},
                                                 {kHasOcclusion << kMapShift, "OCCLUSION_MAP"},
                                                 {kHasEmission << kMapShift, "EMISSION_MAP"},
                                                 {kSmoothnessFromBase << kMapShift, "SMOOTHNESS_FROM_BASE"}};
    for (const auto& [bit, name] : names) {
        if (features & bit) out += std::string("#define ") + name + "\n";
    }
    return out;
}

// Fills p with the program and its uniform locations. After a failed link p.id may still hold a
// program, which the caller must delete, as Make() does.
bool Link(Program& p, const char* fragmentBody, bool shadows, int features, int maxJoints,
          std::string* error) {
    const std::string defines = Defines(shadows, features);
    // #version has to come first in a GLSL source, so the defines follow it. MAX_JOINTS is written
    // into the text because a uniform array needs a constant size.
    const std::string vertex = "#version 330 core\n#define MAX_JOINTS " + std::to_string(maxJoints) + "\n" +
                               defines + kSkinning + kVertex;
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
    if (!vs) return false;
    const std::string head = "#version 330 core\n" + defines;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, head + kFragmentHead + fragmentBody, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    p.id = glCreateProgram();
    glAttachShader(p.id, vs);
    glAttachShader(p.id, fs);
    glLinkProgram(p.id);
    // An attached shader is only marked for deletion here and goes away with the program, so
    // nothing needs to keep vs and fs, whether or not the link succeeded.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
        *error = std::string("program link failed: ") + log;
        return false;
    }
    // A uniform that this variant compiled out or never uses has location -1, which glUniform
    // calls ignore, so callers can set values without knowing the variant.
    auto at = [&](const char* name) { return glGetUniformLocation(p.id, name); };
    p.model = at("uModel");
    p.viewProj = at("uViewProj");
    p.normalMat = at("uNormalMat");
    p.st = at("uST");
    p.flipV = at("uFlipV");
    p.color = at("uColor");
    p.mainTex = at("uMainTex");
    p.cutoff = at("uCutoff");
    p.emission = at("uEmission");
    p.tintScale = at("uTintScale");
    p.premultiply = at("uPremultiply");
    p.lightDir = at("uLightDir");
    p.lightColor = at("uLightColor");
    p.ambient = at("uAmbient");
    p.shadowMap = at("uShadowMap");
    p.shadowMatrix = at("uShadowMatrix");
    p.shadowOn = at("uShadowOn");
    p.shadowStrength = at("uShadowStrength");
    p.cameraPos = at("uCameraPos");
    p.metallic = at("uMetallic");
    p.smoothness = at("uSmoothness");
    p.glossMapScale = at("uGlossMapScale");
    p.normalScale = at("uNormalScale");
    p.occlusionStrength = at("uOcclusionStrength");
    p.jointCount = at("uJointCount");
    p.joints = at("uJoints");
    // Sampler units are stored in the program, so setting them once at link time is enough. They
    // must differ: samplers default to unit 0, and a sampler2D and a sampler2DShadow sharing a
    // unit make the draw an error.
    glUseProgram(p.id);
    if (p.mainTex >= 0) glUniform1i(p.mainTex, 0);
    if (p.shadowMap >= 0) glUniform1i(p.shadowMap, 1);
    const std::pair<const char*, int> units[] = {{"uMetalGlossMap", kMetalGlossUnit},
                                                 {"uMetalRoughMap", kMetalRoughUnit},
                                                 {"uNormalMap", kNormalUnit},
                                                 {"uOcclusionMap", kOcclusionUnit},
                                                 {"uEmissionMap", kEmissionUnit}};
    for (const auto& [name, unit] : units) {
        if (GLint at = glGetUniformLocation(p.id, name); at >= 0) glUniform1i(at, unit);
    }
    glUseProgram(0);
    return true;
}

}  // namespace

namespace {

const char* Body(ProgramKind kind) {
    // Indexed by ProgramKind, so the order must follow the enum. The static_assert catches a
    // missing entry but not two swapped ones. A body listed twice serves two kinds, and Shadowed()
    // decides which kinds get the SHADOWS define.
    const char* bodies[] = {kLit,       kUnlit, kParticle, kSprite,   kDepthMask, kShadowCatcher, kError,
                            kDepthMask, kText,  kLit,      kStandard, kStandard,  kBackground};
    static_assert(std::size(bodies) == static_cast<std::size_t>(ProgramKind::Count));
    return bodies[static_cast<int>(kind)];
}

// Without the define Lit() is a constant 1.0, which would leave the shadow catcher with alpha 0
// everywhere.
bool Shadowed(ProgramKind kind) {
    return kind == ProgramKind::LitShadowed || kind == ProgramKind::ShadowCatcher ||
           kind == ProgramKind::StandardShadowed;
}

// What a program's source reads: other bits make no difference to it, so they share one variant.
int Used(ProgramKind kind, int features) {
    switch (kind) {
        case ProgramKind::Standard:
        case ProgramKind::StandardShadowed:
            // The Standard body tests every map bit, in a fixed order: the metal-gloss map
            // replaces the uniform values, smoothness from the base alpha then replaces the
            // smoothness, and the metal-rough map scales the result. Smoothness 0.5 with a green
            // value of 0.5 ends as 1 - 0.5 * 0.5 = 0.75.
            return features;
        case ProgramKind::Lit:
        case ProgramKind::LitShadowed:
        case ProgramKind::Unlit:
        case ProgramKind::Sprite:
            // These bodies call Base() and Cut() but read no other maps, so an unlit material with
            // a normal map shares the variant of one without. A body that starts to read another
            // bit must have it added here, or the define never reaches it.
            return features & (kCutout | kSkinned | kBaseMap);
        case ProgramKind::Particle:
            return features & (kCutout | kSkinned);
        default:
            // The remaining bodies call neither Base() nor Cut(), so only the skinned vertex stage
            // can change them.
            return features & kSkinned;
    }
}

}  // namespace

bool Programs::Build(std::string* error) {
    // The joints take what the vertex stage's uniforms leave (GL 3.3 promises 1024 components: 56 joints).
    GLint components = 1024;
    glGetIntegerv(GL_MAX_VERTEX_UNIFORM_COMPONENTS, &components);
    // Four components make a vec4; 32 of those are set aside for the other uniforms, and each
    // joint matrix takes four. With 4096 components that is (1024 - 32) / 4 = 248 joints, then
    // limited by kJointCap. The lower bound of 1 keeps the GLSL array size legal.
    maxJoints_ = std::clamp((components / 4 - 32) / 4, 1, kJointCap);
    // Every kind with none and with all of its features, so that a source fault shows here rather than at
    // a draw; the other variants are made on first use.
    const int all =
        kCutout | kSkinned | kBaseMap |
        ((kHasMetalGloss | kHasMetalRough | kHasNormal | kHasOcclusion | kHasEmission | kSmoothnessFromBase)
         << kMapShift);
    // The first failure stops the loop and leaves its message in *error. Programs made so far stay
    // in programs_ until Release().
    for (int i = 0; i < static_cast<int>(ProgramKind::Count); ++i) {
        if (!Make(static_cast<ProgramKind>(i), 0, error) || !Make(static_cast<ProgramKind>(i), all, error))
            return false;
    }
    return true;
}

// Returns the cached variant or links it now; null means failure, with the reason in *error. The
// key holds the kind in its low 8 bits and the used features above: kind 3 with features 5 gives 3
// + 5 * 256 = 1283.
const Program* Programs::Make(ProgramKind kind, int features, std::string* error) {
    const int key = static_cast<int>(kind) | (Used(kind, features) << 8);
    auto [it, added] = programs_.try_emplace(key);
    // The blank entry is inserted before linking, so a failure has to erase it; otherwise the next
    // call would find it and return a program that never linked.
    if (added && !Link(it->second, Body(kind), Shadowed(kind), Used(kind, features), maxJoints_, error)) {
        if (it->second.id) glDeleteProgram(it->second.id);
        programs_.erase(it);
        return nullptr;
    }
    return &it->second;
}

// Always gives the caller a program to draw with, provided Build() has succeeded. The reference
// holds until Release().
const Program& Programs::Get(ProgramKind kind, int features) {
    std::string error;
    if (const Program* p = Make(kind, features, &error)) return *p;
    // Build() compiled every part of the source, so this is a driver refusing a combination.
    if (lastError_ != error) {
        // A failed variant is not remembered and is compiled again at each request, so without
        // this check the same warning would be logged for every draw. Two different errors taking
        // turns are still logged each time.
        lastError_ = error;
        Debug::LogWarning("[SceneRenderer] a program variant failed, drawn in the error colour: " + error);
    }
    // Build() already made this variant, so the lookup finds it and the dereference holds. It has
    // no features, so a skinned mesh appears in its unposed shape.
    return *Make(ProgramKind::Error, 0, &error);
}

// Needs the GL context current. References handed out by Get() are dead afterwards.
void Programs::Release() {
    for (auto& [key, p] : programs_) {
        if (p.id) glDeleteProgram(p.id);
    }
    programs_.clear();
}

// Gives the unshadowed kind; the shadowed counterparts of Lit and Standard are never returned from
// here.
ProgramKind ProgramFor(ShaderFamily family) {
    switch (family) {
        case ShaderFamily::Lit:
            return ProgramKind::Lit;
        case ShaderFamily::Unlit:
            return ProgramKind::Unlit;
        case ShaderFamily::Particle:
            return ProgramKind::Particle;
        case ShaderFamily::Sprite:
            return ProgramKind::Sprite;
        case ShaderFamily::DepthMask:
            return ProgramKind::DepthMask;
        case ShaderFamily::ShadowCatcher:
            return ProgramKind::ShadowCatcher;
        case ShaderFamily::Error:
            return ProgramKind::Error;
    }
    // Reached only by a value outside the cases above, which then shows up in the error colour.
    return ProgramKind::Error;
}

}  // namespace engine::render::detail
