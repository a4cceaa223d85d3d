/*
 * Holds the GLSL sources and builds one linked program per ProgramKind. All programs share the
 * vertex shader and a common fragment head; a short body supplies main, and a SHADOWS define
 * decides whether shadow lookups are compiled in. Build compiles and links them in enum order,
 * looks up the uniform locations and ties the samplers to fixed texture units, stopping at the
 * first failure with the log in *error. Release deletes whatever was created.
 */
#include "engine/render/detail/Programs.h"

#include <vector>

namespace engine::render::detail {

namespace {

// uST scales the uv by xy, then offsets it by zw, and the flip comes last, so v = 0.25 becomes
// 0.75 after tiling is applied. The shadow position is computed from the world position, not from
// the clip position.
const char* kVertex = R"(#version 330 core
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
void main() {
    vec4 world = uModel * vec4(aPos, 1.0);
    gl_Position = uViewProj * world;
    vNormal = uNormalMat * aNormal;
    vec2 uv = aUV * uST.xy + uST.zw;
    // Images are stored top row first: v = 0 (the bottom of the picture) is the last row.
    vUV = uFlipV != 0 ? vec2(uv.x, 1.0 - uv.y) : uv;
    vColor = aColor;
    vShadowPos = uShadowMatrix * world;
}
)";

// Lit returns 1 for full light. Positions outside the shadow map count as lit. Inside, nine depth
// comparisons around the point are averaged, with 0.002 taken off the depth so that a surface does
// not shadow itself; uShadowStrength then blends the result in. With 3 of 9 taps lit and strength
// 0.5 it gives 1 - 0.5 * (1 - 0.333) = 0.667. Finish multiplies colour by alpha for premultiplied
// blending.
const char* kFragmentHead = R"(
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in vec4 vShadowPos;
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
vec4 Finish(vec4 c) {
    if (uPremultiply != 0) c.rgb *= c.a;
    return c;
}
)";

// uLightDir points the way the light travels, hence the minus sign, and must have unit length
// because it is not normalised here. Shadow dims the direct light but not the ambient term, and
// emission is added unlit.
const char* kLit = R"(
void main() {
    vec4 albedo = texture(uMainTex, vUV) * uColor;
    if (albedo.a < uCutoff) discard;
    float ndl = max(dot(normalize(vNormal), -uLightDir), 0.0);
    vec3 c = albedo.rgb * (uAmbient + uLightColor * ndl * Lit()) + uEmission;
    fragColor = Finish(vec4(c, albedo.a));
}
)";
const char* kUnlit = R"(
void main() {
    vec4 c = texture(uMainTex, vUV) * uColor;
    if (c.a < uCutoff) discard;
    fragColor = Finish(c);
}
)";
// uTintScale multiplies alpha along with colour, so it also moves the cutoff test: alpha 0.4 at
// scale 2 is tested as 0.8.
const char* kParticle = R"(
void main() {
    vec4 c = texture(uMainTex, vUV) * vColor * uColor * uTintScale;
    if (c.a < uCutoff) discard;
    fragColor = Finish(c);
}
)";
const char* kSprite = R"(
void main() {
    vec4 c = texture(uMainTex, vUV) * vColor * uColor;
    if (c.a < uCutoff) discard;
    fragColor = c;
}
)";
// Glyph atlases hold coverage in the red channel.
const char* kText = R"(
void main() {
    fragColor = vec4(vColor.rgb, vColor.a * texture(uMainTex, vUV).r) * uColor;
}
)";
// Serves both DepthMask and ShadowDepth, where the depth written is what counts.
const char* kDepthMask = R"(
void main() { fragColor = vec4(0.0); }
)";
// Draws black whose alpha is the missing light: Lit() of 0.25 with uColor.a of 0.8 gives 0.6. In
// full light it is fully transparent.
const char* kShadowCatcher = R"(
void main() {
    float shade = 1.0 - Lit();
    fragColor = vec4(0.0, 0.0, 0.0, shade * uColor.a);
}
)";
const char* kError = R"(
void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }
)";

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
        // One extra zeroed byte keeps the log terminated even when the driver reports length 0.
        std::vector<char> log(static_cast<std::size_t>(length) + 1, '\0');
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        *error = std::string("shader compile failed: ") + log.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool Link(Program& p, const char* fragmentBody, bool shadows, std::string* error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertex, error);
    if (!vs) return false;
    // GLSL wants #version ahead of everything but comments and blanks, so the define is put
    // between it and the shared head.
    const std::string head = std::string("#version 330 core\n") + (shadows ? "#define SHADOWS\n" : "");
    GLuint fs = Compile(GL_FRAGMENT_SHADER, head + kFragmentHead + fragmentBody, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    p.id = glCreateProgram();
    glAttachShader(p.id, vs);
    glAttachShader(p.id, fs);
    glLinkProgram(p.id);
    // The linked program no longer needs these handles; GL frees an attached shader once the
    // program is deleted.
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
    // A uniform the linker dropped as unused yields -1, and glUniform calls ignore that location,
    // so callers can set uniforms a program lacks.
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
    glUseProgram(p.id);
    if (p.mainTex >= 0) glUniform1i(p.mainTex, 0);
    // Samplers start out on unit 0, and GL rejects a draw in which samplers of different types
    // share a unit, so the shadow map gets unit 1.
    if (p.shadowMap >= 0) glUniform1i(p.shadowMap, 1);
    glUseProgram(0);
    return true;
}

}  // namespace

bool Programs::Build(std::string* error) {
    // Indexed by ProgramKind, so the order must follow the enum. kDepthMask and kLit appear twice:
    // at 7 for ShadowDepth and at 9 for LitShadowed, the latter compiled with SHADOWS.
    const char* bodies[] = {kLit,           kUnlit, kParticle,  kSprite, kDepthMask,
                            kShadowCatcher, kError, kDepthMask, kText,   kLit};
    for (int i = 0; i < static_cast<int>(ProgramKind::Count); ++i) {
        const auto kind = static_cast<ProgramKind>(i);
        const bool shadows = kind == ProgramKind::LitShadowed || kind == ProgramKind::ShadowCatcher;
        if (!Link(programs_[static_cast<std::size_t>(i)], bodies[i], shadows, error)) return false;
    }
    return true;
}

void Programs::Release() {
    for (Program& p : programs_) {
        if (p.id) glDeleteProgram(p.id);
        // Resetting clears the id, so a second Release deletes nothing, and returns the locations
        // to -1.
        p = Program{};
    }
}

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
    return ProgramKind::Error;
}

}  // namespace engine::render::detail
