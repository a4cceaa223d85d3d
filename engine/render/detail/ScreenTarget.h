/*
 * Owns a framebuffer with a colour texture that can be sampled after drawing and a renderbuffer
 * for depth and stencil. Resize builds all three, or rebuilds them when the size changes, and
 * Release or the destructor deletes them. Ids handed out by the accessors are good until the next
 * rebuild.
 */
#pragma once
// An offscreen colour + depth/stencil framebuffer, resizable. engine/render internal; GL context current.

#include "engine/render/detail/Gl.h"

namespace engine::render::detail {

class FramebufferTarget {
public:
    FramebufferTarget() = default;
    // Two copies would delete the same GL objects, so copying is ruled out.
    FramebufferTarget(const FramebufferTarget&) = delete;
    FramebufferTarget& operator=(const FramebufferTarget&) = delete;
    ~FramebufferTarget() { Release(); }

    // Colour as a texture (so it can be sampled), depth 24 + stencil 8 as a renderbuffer.
    bool Resize(int width, int height) {
        // Calling with an unchanged size costs nothing and keeps the picture and the current
        // bindings; a rebuild loses the picture and leaves framebuffer 0 bound.
        if (width == width_ && height == height_ && fbo_ != 0) return true;
        Release();
        width_ = width;
        height_ = height;
        glGenTextures(1, &color_);
        glBindTexture(GL_TEXTURE_2D, color_);
        // Null allocates storage with undefined contents, so clear or fill the target before
        // sampling it.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glGenFramebuffers(1, &fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return complete;
    }
    void Release() {
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        if (color_) glDeleteTextures(1, &color_);
        if (depth_) glDeleteRenderbuffers(1, &depth_);
        // Zeroed ids make a repeated Release do nothing and force the next Resize to build anew.
        fbo_ = color_ = depth_ = 0;
        width_ = height_ = 0;
    }

    GLuint fbo() const { return fbo_; }
    GLuint colorTexture() const { return color_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace engine::render::detail
