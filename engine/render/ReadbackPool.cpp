/*
 * Reads pixels back from the GPU without stalling the frame, through pixel buffers that are kept
 * for reuse. Start takes a slot (a buffer plus memory for the rows) and makes a Read, which issues
 * the copy at once or, given a target texture, once the drawing into it has finished. Fences tell
 * when each stage is done; Poll asks and Wait blocks. The pool tracks live reads so that
 * BeforeDrawInto can copy a target before it is overwritten and Shutdown can free their GL
 * objects.
 */
#include "engine/render/detail/ReadbackPool.h"

#include <cstring>

namespace engine::render::detail {

namespace {

// Long enough for any real frame; a fence that never signals means a lost context.
constexpr GLuint64 kFenceTimeoutNs = 5'000'000'000;

// Asks for the fence's state without blocking, which Poll relies on.
bool Signalled(GLsync fence) {
    GLint status = GL_UNSIGNALED;
    glGetSynciv(fence, GL_SYNC_STATUS, 1, nullptr, &status);
    return status == GL_SIGNALED;
}

bool WaitFor(GLsync fence) {
    // The flush bit sends the fence itself to the GPU; one still sitting in the command queue
    // would not signal and the wait would run to its timeout.
    const GLenum result = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, kFenceTimeoutNs);
    return result == GL_ALREADY_SIGNALED || result == GL_CONDITION_SATISFIED;
}

}  // namespace

// One read, going from Drawing (waiting for the target's drawing) to Reading (copy under way) to
// Done, or to Failed. The single fence belongs to the current stage: the drawing's first, then the
// copy's. Without a target it enters Reading in the constructor.
class ReadbackPool::Read final : public PendingPixelRead {
public:
    Read(std::shared_ptr<ReadbackPool> pool, Slot slot, GLuint fbo, int glX, int glY,
         std::shared_ptr<const Texture2D> target)
        : pool_(std::move(pool)),
          slot_(std::move(slot)),
          fbo_(fbo),
          x_(glX),
          y_(glY),
          target_(std::move(target)) {
        // The pool holds a plain pointer, which the destructor takes out again.
        pool_->live_.insert(this);
        if (target_) {
            fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
            // The drawing goes to the GPU now, not when someone first waits for it.
            glFlush();
        } else {
            StartReading();
        }
    }
    ~Read() override {
        if (!pool_->device_) return;  // shut down: the pool freed everything
        pool_->device_->MakeCurrent();
        if (fence_) glDeleteSync(fence_);
        pool_->Give(std::move(slot_));
        pool_->live_.erase(this);
    }

    bool Poll() override {
        // A failed read counts as ready too, so a caller polling in a loop stops and learns of the
        // failure from Wait.
        if (step_ == Step::Failed || step_ == Step::Done) return true;
        pool_->device_->MakeCurrent();
        // StartReading replaces the fence, so the next line already tests the copy's fence and not
        // the drawing's.
        if (step_ == Step::Drawing && Signalled(fence_)) StartReading();
        return step_ == Step::Reading && Signalled(fence_);
    }

    const std::uint8_t* Wait() override {
        if (step_ == Step::Failed) return nullptr;
        // Repeated calls return the same rows, which stay valid as long as this read lives.
        if (step_ == Step::Done) return slot_.rows.data();
        pool_->device_->MakeCurrent();
        if (step_ == Step::Drawing) {
            if (!WaitFor(fence_)) return Fail();
            StartReading();
        }
        if (!WaitFor(fence_)) return Fail();
        glBindBuffer(GL_PIXEL_PACK_BUFFER, slot_.pbo);
        const auto* mapped = static_cast<const std::uint8_t*>(
            glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, Bytes(), GL_MAP_READ_BIT));
        if (mapped) {
            // GL keeps rows bottom up.
            const std::size_t row = static_cast<std::size_t>(slot_.width) * 4;
            // With a height of 3, row 0 of the result comes from mapped row 2, row 1 from row 1
            // and row 2 from row 0.
            for (int y = 0; y < slot_.height; ++y) {
                std::memcpy(&slot_.rows[static_cast<std::size_t>(y) * row],
                            mapped + static_cast<std::size_t>(slot_.height - 1 - y) * row, row);
            }
            glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
        }
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        // Tested after the unbind, so a failed mapping does not leave the pack buffer bound.
        if (!mapped) return Fail();
        step_ = Step::Done;
        return slot_.rows.data();
    }

    const Texture2D* target() const { return target_.get(); }
    // Before its target is drawn over: the copy is made now (waiting for the drawing if need be).
    void CopyNow() {
        // In any later step the copy has been issued or given up, so drawing over the target no
        // longer matters.
        if (step_ != Step::Drawing) return;
        if (!WaitFor(fence_)) {
            Fail();
            return;
        }
        StartReading();
    }
    // The pool is shutting down with the context current.
    void Abandon() {
        if (fence_) glDeleteSync(fence_);
        fence_ = nullptr;
        ReadbackPool::Free(slot_);
        target_.reset();
        // Poll and Wait return early on Failed, before they would use the pool's device, which is
        // null after shutdown.
        step_ = Step::Failed;
    }

private:
    enum class Step { Drawing, Reading, Done, Failed };

    GLsizeiptr Bytes() const { return static_cast<GLsizeiptr>(slot_.width) * slot_.height * 4; }

    void StartReading() {
        if (fence_) glDeleteSync(fence_);
        // The copy may be issued in the middle of other drawing, so the caller's read framebuffer
        // is saved here and restored below.
        GLint readFbo = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, slot_.pbo);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // With a pack buffer bound, the null pointer means offset 0 in that buffer, so the call
        // need not wait for the pixels.
        glReadPixels(x_, y_, slot_.width, slot_.height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // Unbound at once: a pack buffer left bound turns every later glReadPixels pointer into an offset.
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFbo));
        fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        glFlush();
        target_.reset();  // copied: the target may go
        step_ = Step::Reading;
    }

    // Lets go of the target but keeps the fence, which the destructor deletes.
    const std::uint8_t* Fail() {
        step_ = Step::Failed;
        target_.reset();
        return nullptr;
    }

    // Shared, so the pool outlives its reads and the destructor can still reach it.
    std::shared_ptr<ReadbackPool> pool_;
    Slot slot_;
    GLuint fbo_;
    int x_, y_;
    std::shared_ptr<const Texture2D> target_;
    GLsync fence_ = nullptr;
    Step step_ = Step::Drawing;
};

ReadbackPool::~ReadbackPool() {
    Shutdown();
}

std::shared_ptr<PendingPixelRead> ReadbackPool::Start(GLuint fbo, int glX, int glY, int width, int height,
                                                      std::shared_ptr<const Texture2D> target) {
    // Null once the pool is shut down; callers must expect it.
    if (!device_) return nullptr;
    device_->MakeCurrent();
    Slot slot = Take(width, height);
    if (!slot.pbo) return nullptr;
    // shared_from_this requires the pool itself to be held by a shared_ptr.
    return std::make_shared<Read>(shared_from_this(), std::move(slot), fbo, glX, glY, std::move(target));
}

void ReadbackPool::BeforeDrawInto(const Texture2D* target) {
    if (!target) return;
    for (Read* read : live_) {
        if (read->target() == target) read->CopyNow();
    }
}

void ReadbackPool::Shutdown() {
    if (!device_) return;
    device_->MakeCurrent();
    // Reads may outlive this call, so they are stripped of their GL objects while the device is
    // still there.
    for (Read* read : live_) read->Abandon();
    live_.clear();
    for (Slot& slot : free_) Free(slot);
    free_.clear();
    device_ = nullptr;
}

ReadbackPool::Slot ReadbackPool::Take(int width, int height) {
    for (auto it = free_.begin(); it != free_.end(); ++it) {
        // A slot is reused on an exact size match, since its buffer and rows were allocated for
        // that size.
        if (it->width == width && it->height == height) {
            Slot slot = std::move(*it);
            free_.erase(it);
            return slot;
        }
    }
    Slot slot;
    slot.width = width;
    slot.height = height;
    // Four bytes per RGBA pixel: 1080x1920 takes 8,294,400 bytes, in the rows and again in the
    // buffer.
    slot.rows.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glGenBuffers(1, &slot.pbo);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.pbo);
    glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(slot.rows.size()), nullptr, GL_STREAM_READ);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return slot;
}

void ReadbackPool::Give(Slot slot) {
    if (!slot.pbo) return;
    // Caps the memory held by idle slots; a slot beyond the limit is deleted.
    if (free_.size() >= kKeptFree) {
        Free(slot);
        return;
    }
    free_.push_back(std::move(slot));
}

void ReadbackPool::Free(Slot& slot) {
    if (slot.pbo) glDeleteBuffers(1, &slot.pbo);
    // The reset leaves buffer name 0, so Give ignores the slot and freeing it again does nothing.
    slot = Slot{};
}

}  // namespace engine::render::detail
