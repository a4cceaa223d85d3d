#pragma once
// AsyncGPUReadback: copies what was drawn into a render texture (or the screen) back to memory without
// making the frame wait for the GPU. Request() marks the point in the GPU's queue and returns at once; once
// the GPU has drawn that far (a later frame), the copy is made without waiting and done() turns true.
// Drawing into the source again before then makes the renderer copy first (waiting for the GPU), so a
// request always reads the pixels as they were when it was made. Alternating between two targets keeps
// that wait away.
//
// Ownership: a request is a value (copies share one read); the pixel buffer goes back to the renderer
// when the last copy is gone. data() stays valid while the request lives and the renderer that carried
// it out exists. A request made while no renderer runs, or whose renderer went away before it finished,
// has an error. Thread safety: main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "engine/rendering/RenderTexture.h"

namespace engine {

// One read in progress, carried out by the renderer (engine/render implements it).
class PendingPixelRead {
public:
    virtual ~PendingPixelRead() = default;
    virtual bool Poll() = 0;  // true once the pixels have arrived (or the read failed); never waits
    // Waits until they have; then the width * height RGBA bytes, top row first, or null on failure.
    virtual const std::uint8_t* Wait() = 0;
};

class AsyncGPUReadbackRequest {
public:
    AsyncGPUReadbackRequest() = default;  // no read: done, with an error
    AsyncGPUReadbackRequest(std::shared_ptr<PendingPixelRead> read, int width, int height);

    bool done() const;      // data() would not wait
    bool hasError() const;  // waits if not done
    void WaitForCompletion() const;
    // width * height RGBA bytes, rows top first; waits if not done; empty on error.
    std::span<const std::uint8_t> data() const;
    int width() const { return width_; }
    int height() const { return height_; }

private:
    std::shared_ptr<PendingPixelRead> read_;
    int width_ = 0, height_ = 0;
};

struct AsyncGPUReadback {
    // The rectangle (x, y from the top-left corner) of `source` (null: the screen). An error when the
    // rectangle leaves the source or nothing has drawn into it.
    // The request keeps the source alive until it has been copied.
    static AsyncGPUReadbackRequest Request(std::shared_ptr<RenderTexture> source, int x, int y, int width,
                                           int height);
    static AsyncGPUReadbackRequest Request(const std::shared_ptr<RenderTexture>& source) {
        return source ? Request(source, 0, 0, source->width(), source->height()) : AsyncGPUReadbackRequest();
    }
};

// Who starts asynchronous reads (the renderer, while it runs); null when it cannot. `keep` is the source,
// to hold until copied.
using AsyncPixelReader = std::function<std::shared_ptr<PendingPixelRead>(
    const PixelReadRequest&, std::shared_ptr<const Texture2D> keep)>;
void SetAsyncPixelReader(AsyncPixelReader reader);

}  // namespace engine
