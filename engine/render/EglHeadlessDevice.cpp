/*
 * Provides the headless render device: an OpenGL context with no window or surface, drawing into
 * an offscreen framebuffer that acts as the screen. CreateHeadlessDevice checks the size, gets the
 * shared EGL display, picks a config, makes the context and hands it to the device, whose Init
 * then builds the framebuffer. The display is shared by the devices of the process, while each
 * device owns its context and screen. The RenderDevice helpers common to the back ends are here
 * too.
 */
#include <epoxy/egl.h>

#include <string>

#include "engine/render/RenderDevice.h"
#include "engine/render/detail/Gl.h"
#include "engine/render/detail/ScreenTarget.h"

namespace engine::render {

std::string RenderDevice::glRenderer() const {
    // glGetString gives null on an error, and building a std::string from null is undefined.
    const auto* s = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return s ? s : "";
}
void RenderDevice::Finish() {
    // glFinish waits for the current context, so this device's context must be current first.
    MakeCurrent();
    glFinish();
}
std::string RenderDevice::glVersion() const {
    const auto* s = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return s ? s : "";
}

namespace {

// EGL displays are one per platform and process: initialised once, never terminated while a context
// might still use it (eglTerminate would pull it from under the others).
EGLDisplay SurfacelessDisplay(std::string* error) {
    // The outcome is kept for the life of the process: after a failure, later calls return the
    // same reason without trying again.
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        // The EXT entry point: libepoxy aborts on the core eglGetPlatformDisplay before a display exists.
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) {
            failure = "EGL has no eglGetPlatformDisplayEXT";
        } else {
            display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            EGLint major = 0, minor = 0;
            if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
                failure = "the Mesa surfaceless EGL platform is not available";
                // A display that failed to initialise is dropped, so the check below treats it
                // like a missing one.
                display = EGL_NO_DISPLAY;
            }
        }
    }
    if (display == EGL_NO_DISPLAY && error) *error = failure;
    return display;
}

class EglHeadlessDevice final : public RenderDevice {
public:
    EglHeadlessDevice(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
    ~EglHeadlessDevice() override {
        // The screen's GL objects must be deleted in their own context. The context is then
        // released, because EGL puts off destroying one that is still current. The shared display
        // stays initialised.
        MakeCurrent();
        screen_.Release();
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
    }

    const char* kind() const override { return "egl-surfaceless"; }
    int width() const override { return screen_.width(); }
    int height() const override { return screen_.height(); }
    unsigned screenFramebuffer() const override { return screen_.fbo(); }
    void MakeCurrent() override {
        // Skips the switch when the context is already current, so callers can ask before each
        // piece of GL work at little cost.
        if (eglGetCurrentContext() != context_)
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
    }
    // With no surface there is nothing to swap: the commands are sent off and the picture stays in
    // the framebuffer.
    void Present() override { glFlush(); }
    void Resize(int width, int height) override {
        MakeCurrent();
        screen_.Resize(width, height);
    }
    // Separate from the constructor so that an incomplete framebuffer can be reported as false.
    bool Init(int width, int height) {
        MakeCurrent();
        return screen_.Resize(width, height);
    }

private:
    EGLDisplay display_;
    // Owned by this device and destroyed with it, unlike the display.
    EGLContext context_;
    detail::FramebufferTarget screen_;
};

}  // namespace

std::unique_ptr<RenderDevice> CreateHeadlessDevice(int width, int height, std::string* error) {
    std::string scratch;
    // Lets the code below write its reason without testing for null each time.
    if (!error) error = &scratch;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        *error = "screen size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range";
        return nullptr;
    }
    EGLDisplay display = SurfacelessDisplay(error);
    if (display == EGL_NO_DISPLAY) return nullptr;
    // EGL starts each thread on OpenGL ES, so desktop OpenGL has to be bound before the context is
    // created.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        *error = "EGL cannot bind desktop OpenGL";
        return nullptr;
    }
    // Surfaceless configs offer pbuffers, not windows (the default surface type asks for windows).
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT,
                                    EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig can succeed and still match nothing, hence the test of the count.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count == 0) {
        *error = "EGL has no config for desktop OpenGL";
        return nullptr;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                     3,
                                     EGL_CONTEXT_MINOR_VERSION,
                                     3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        *error = "EGL cannot make an OpenGL 3.3 core context";
        return nullptr;
    }
    // From here the device owns the context, so the return after a failed Init destroys it too.
    auto device = std::make_unique<EglHeadlessDevice>(display, context);
    if (!device->Init(width, height)) {
        *error = "the offscreen screen framebuffer is incomplete";
        return nullptr;
    }
    return device;
}

}  // namespace engine::render
