/*
 * Connects readback requests to whichever renderer has installed a reader. Request hands the
 * rectangle to that function and wraps the read it returns; the request's methods then poll or
 * wait on it. A request without a read counts as done and failed.
 */
#include "engine/rendering/AsyncGPUReadback.h"

namespace engine {

namespace {
AsyncPixelReader& Reader() {
    // Built on first use, so a reader can be installed during static initialisation.
    static AsyncPixelReader reader;
    return reader;
}
}  // namespace

void SetAsyncPixelReader(AsyncPixelReader reader) {
    Reader() = std::move(reader);
}

AsyncGPUReadbackRequest::AsyncGPUReadbackRequest(std::shared_ptr<PendingPixelRead> read, int width,
                                                 int height)
    : read_(std::move(read)), width_(width), height_(height) {}

bool AsyncGPUReadbackRequest::done() const {
    return !read_ || read_->Poll();
}

bool AsyncGPUReadbackRequest::hasError() const {
    return !read_ || read_->Wait() == nullptr;
}

void AsyncGPUReadbackRequest::WaitForCompletion() const {
    if (read_) read_->Wait();
}

std::span<const std::uint8_t> AsyncGPUReadbackRequest::data() const {
    const std::uint8_t* bytes = read_ ? read_->Wait() : nullptr;
    if (!bytes) return {};
    // Widened before multiplying: 32768 by 32768 pixels need 2^32 bytes, too many for an int.
    return {bytes, static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4};
}

AsyncGPUReadbackRequest AsyncGPUReadback::Request(std::shared_ptr<RenderTexture> source, int x, int y,
                                                  int width, int height) {
    if (!Reader() || width <= 0 || height <= 0) return {};
    // The raw pointer is taken here, before the next line moves source away.
    const PixelReadRequest request{source.get(), x, y, width, height};
    std::shared_ptr<PendingPixelRead> read = Reader()(request, std::move(source));
    if (!read) return {};
    return AsyncGPUReadbackRequest(std::move(read), width, height);
}

}  // namespace engine
