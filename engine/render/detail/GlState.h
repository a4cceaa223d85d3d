/*
 * Turns a pass's settings into GL calls and skips those whose result is already in place. A
 * DrawState is built from a pass; Apply compares it group by group with the one applied last,
 * issues calls for the groups that differ, then remembers the new one. The comparison holds as
 * long as this state changes through Apply alone: after other code touches it, Forget must run
 * before the next Apply.
 */
#pragma once
// The GL state the renderer sets per draw, with a cache so that only changes reach GL (unless forced, as
// the plain renderer does every draw). engine/render internal.

#include "engine/render/ShaderFamilies.h"
#include "engine/render/detail/Gl.h"

namespace engine::render::detail {

struct DrawState {
    BlendMode blend = BlendMode::Opaque;
    bool zWrite = true;
    bool zTest = true;
    bool cullBack = true;
    bool colorWrite = true;
    StencilRole stencil = StencilRole::None;
    int stencilRef = 0;

    // The initialiser is positional and must follow the member order, since two swapped bools
    // would still compile. The third value fixes depth testing on for a pass.
    static DrawState From(const PassState& p) {
        return {p.blend, p.zWrite, true, p.cullBack, p.colorWrite, p.stencil, p.stencilRef};
    }
};

class GlStateCache {
public:
    // Applies s; returns how many GL state groups changed.
    int Apply(const DrawState& s, bool force) {
        int changes = 0;
        if (force || !known_ || s.blend != now_.blend) {
            ++changes;
            if (s.blend == BlendMode::Opaque) {
                glDisable(GL_BLEND);
            } else {
                glEnable(GL_BLEND);
                switch (s.blend) {
                    case BlendMode::Alpha:
                        // Alpha has its own factors so that coverage accumulates: 0.5 drawn over
                        // 0.5 leaves 0.5 + 0.5 * 0.5 = 0.75, where GL_SRC_ALPHA would leave 0.5.
                        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                            GL_ONE_MINUS_SRC_ALPHA);
                        break;
                    case BlendMode::Premultiplied:
                        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                        break;
                    case BlendMode::Additive:
                        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
                        break;
                    case BlendMode::Multiply:
                        glBlendFunc(GL_DST_COLOR, GL_ZERO);
                        break;
                    case BlendMode::Opaque:
                        break;
                }
            }
        }
        if (force || !known_ || s.zWrite != now_.zWrite) {
            ++changes;
            glDepthMask(s.zWrite ? GL_TRUE : GL_FALSE);
        }
        if (force || !known_ || s.zTest != now_.zTest) {
            ++changes;
            if (s.zTest) {
                glEnable(GL_DEPTH_TEST);
                // Equal depth passes, so a second pass over the same geometry is not rejected as
                // it would be under GL's default GL_LESS.
                glDepthFunc(GL_LEQUAL);
            } else {
                glDisable(GL_DEPTH_TEST);
            }
        }
        if (force || !known_ || s.cullBack != now_.cullBack) {
            ++changes;
            if (s.cullBack) {
                glEnable(GL_CULL_FACE);
                glCullFace(GL_BACK);
            } else {
                glDisable(GL_CULL_FACE);
            }
        }
        if (force || !known_ || s.colorWrite != now_.colorWrite) {
            ++changes;
            const GLboolean on = s.colorWrite ? GL_TRUE : GL_FALSE;
            glColorMask(on, on, on, on);
        }
        if (force || !known_ || s.stencil != now_.stencil || s.stencilRef != now_.stencilRef) {
            ++changes;
            switch (s.stencil) {
                case StencilRole::None:
                    glDisable(GL_STENCIL_TEST);
                    break;
                case StencilRole::Write:
                    glEnable(GL_STENCIL_TEST);
                    glStencilFunc(GL_ALWAYS, s.stencilRef, 0xFF);
                    // The reference is stored where the fragment also passes the depth test;
                    // hidden fragments leave the old mark.
                    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
                    break;
                case StencilRole::Test:
                    glEnable(GL_STENCIL_TEST);
                    glStencilFunc(GL_EQUAL, s.stencilRef, 0xFF);
                    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
                    break;
            }
        }
        now_ = s;
        known_ = true;
        return changes;
    }
    void Forget() { known_ = false; }

private:
    DrawState now_;
    // False until the first Apply, which therefore sets all six groups: GL's own defaults differ
    // from DrawState's (its depth test starts off).
    bool known_ = false;
};

}  // namespace engine::render::detail
