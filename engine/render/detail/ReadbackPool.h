#pragma once
// Asynchronous pixel reads for AsyncGPUReadback. A read of a camera target starts as a fence behind the
// drawing; once the fence has signalled (normally a frame later) the pixels go into a pixel pack buffer,
// which is mapped and turned top row first into memory kept with the buffer. Nothing waits unless the
// pixels are asked for early, or the target is about to be drawn into again (BeforeDrawInto). The
// screen is read at once (a window's picture is gone after the swap). Buffers are kept for reuse.
// engine/render internal; main thread; the pool makes the device's context current.

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "engine/render/RenderDevice.h"
#include "engine/render/detail/Gl.h"
#include "engine/rendering/AsyncGPUReadback.h"

namespace engine::render::detail {

class ReadbackPool : public std::enable_shared_from_this<ReadbackPool> {
public:
    explicit ReadbackPool(RenderDevice& device) : device_(&device) {}
    ~ReadbackPool();
    ReadbackPool(const ReadbackPool&) = delete;
    ReadbackPool& operator=(const ReadbackPool&) = delete;

    // fbo's rectangle in GL coordinates (from the bottom-left corner), inside the framebuffer. `target`:
    // the camera target behind fbo (null: the screen), held until copied.
    std::shared_ptr<PendingPixelRead> Start(GLuint fbo, int glX, int glY, int width, int height,
                                            std::shared_ptr<const Texture2D> target);
    // Copies now what the pending reads of this target still need, before it is drawn over.
    void BeforeDrawInto(const Texture2D* target);
    // The renderer is going: every buffer is freed and reads not yet finished fail.
    void Shutdown();

    struct Slot {
        GLuint pbo = 0;
        int width = 0, height = 0;
        std::vector<std::uint8_t> rows;  // top row first
    };

private:
    class Read;
    friend class Read;

    Slot Take(int width, int height);
    void Give(Slot slot);
    static void Free(Slot& slot);

    static constexpr std::size_t kKeptFree = 4;  // a recorder keeps two or three in flight

    RenderDevice* device_;  // null once shut down
    std::vector<Slot> free_;
    std::set<Read*> live_;
};

}  // namespace engine::render::detail
