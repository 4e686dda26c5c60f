/*
 * Carries sample blocks and events from the engine's thread to listeners through a dispatcher.
 * Sample callbacks go through PostBlock, which takes a pooled copy and posts it, and the posted
 * call holds the block until it is destroyed. Event callbacks copy their few arguments into the
 * posted call instead, with no pool and no size limit. Listeners are held as raw pointers, so each
 * must outlive the calls already posted to it.
 */
#include "CoreRadioCallbackAdapters.h"

#include <utility>

namespace veltrix::native::adapters {

// Reserves the bytes first and copies afterwards, so a block that does not fit costs neither an
// allocation nor a copy. The count of pending bytes belongs to this pool, while the limit and the
// drop counter sit in the backlog object, so pools sharing one backlog each get the full limit.
std::shared_ptr<const std::vector<float>> SampleBlockPool::Copy(const float* samples, uint32_t count) {
    const size_t bytes = size_t{count} * sizeof(float);
    const size_t limit = backlog_->limitBytes.load(std::memory_order_relaxed);
    size_t pending = pendingBytes_.load(std::memory_order_relaxed);
    // A failed exchange reloads pending, so the limit is tested again with the fresh value. With a
    // limit of 8192 and 6144 bytes pending, 512 floats add 2048 and just fit; 513 floats would be
    // dropped and counted.
    do {
        if (pending + bytes > limit) {
            backlog_->droppedBlocks.fetch_add(1, std::memory_order_relaxed);
            return nullptr;
        }
    } while (!pendingBytes_.compare_exchange_weak(pending, pending + bytes, std::memory_order_relaxed));

    std::unique_ptr<std::vector<float>> block;
    {
        std::lock_guard lock(mutex_);
        if (!free_.empty()) {
            // The block returned last is taken first, and its vector keeps its capacity, so blocks
            // of a steady size soon need no new memory.
            block = std::move(free_.back());
            free_.pop_back();
        }
    }
    if (!block) {
        block = std::make_unique<std::vector<float>>();
    }
    // The copy runs outside the lock, since the block has left the free list and no other thread
    // can reach it.
    block->assign(samples, samples + count);
    // The deleter's reference keeps the pool alive until its last block is back, even when the
    // adapter has gone before the posted call.
    auto self = shared_from_this();
    return std::shared_ptr<const std::vector<float>>(
        block.release(), [self, bytes](const std::vector<float>* used) {
            std::unique_ptr<std::vector<float>> back(const_cast<std::vector<float>*>(used));
            // Gives back exactly the bytes reserved for this block, captured at copy time,
            // whatever capacity the vector has grown to.
            self->pendingBytes_.fetch_sub(bytes, std::memory_order_relaxed);
            std::lock_guard lock(self->mutex_);
            self->free_.push_back(std::move(back));
        });
}

namespace {

// Copies one block and posts its delivery; nothing when there is no listener or no room.
template <typename Listener, typename Deliver>
void PostBlock(Listener* listener, IUiDispatcher& dispatcher, SampleBlockPool& pool, const void* samples,
               uint32_t count, Deliver deliver) {
    // Tested before the copy, so an absent listener neither reserves bytes nor counts as a dropped
    // block.
    if (listener == nullptr) {
        return;
    }
    auto block = pool.Copy(static_cast<const float*>(samples), count);
    if (!block) {
        return;
    }
    // The closure owns a share of the block and does not refer to the adapter. A dispatcher that
    // discards the call therefore still returns the block to the pool.
    dispatcher.Post([listener, block = std::move(block), deliver] {
        deliver(*listener, std::span<const float>(*block));
    });
}

}  // namespace

DeviceIqCallback::DeviceIqCallback(IDeviceIqListener* listener, std::unique_ptr<IUiDispatcher> dispatcher,
                                   std::shared_ptr<SampleBacklog> backlog)
    : listener_(listener),
      dispatcher_(std::move(dispatcher)),
      pool_(std::make_shared<SampleBlockPool>(std::move(backlog))) {}

void DeviceIqCallback::Execute(void* samples, uint32_t count) {
    PostBlock(listener_, *dispatcher_, *pool_, samples, count,
              [](IDeviceIqListener& l, std::span<const float> block) { l.OnDeviceIqReady(block); });
}

ReceiverAudioCallback::ReceiverAudioCallback(IReceiverAudioListener* listener,
                                             std::unique_ptr<IUiDispatcher> dispatcher,
                                             std::shared_ptr<SampleBacklog> backlog)
    : listener_(listener),
      dispatcher_(std::move(dispatcher)),
      pool_(std::make_shared<SampleBlockPool>(std::move(backlog))) {}

void ReceiverAudioCallback::Execute(uint64_t receiverId, void* samples, uint32_t count, bool squelchMuted) {
    // The id and the squelch flag are captured by value, so they stay paired with their block
    // however late it is delivered.
    PostBlock(listener_, *dispatcher_, *pool_, samples, count,
              [receiverId, squelchMuted](IReceiverAudioListener& l, std::span<const float> block) {
                  l.OnReceiverAudioReady(receiverId, block, squelchMuted);
              });
}

ReceiverRdsConstellationCallback::ReceiverRdsConstellationCallback(
    IReceiverRdsConstellationListener* listener, std::unique_ptr<IUiDispatcher> dispatcher,
    std::shared_ptr<SampleBacklog> backlog)
    : listener_(listener),
      dispatcher_(std::move(dispatcher)),
      pool_(std::make_shared<SampleBlockPool>(std::move(backlog))) {}

void ReceiverRdsConstellationCallback::Execute(uint64_t receiverId, void* points, uint32_t count) {
    // Copy treats count as a number of floats, not of points or bytes.
    PostBlock(listener_, *dispatcher_, *pool_, points, count,
              [receiverId](IReceiverRdsConstellationListener& l, std::span<const float> block) {
                  l.OnReceiverRdsConstellationReady(receiverId, block);
              });
}

DeviceDisconnectedCallback::DeviceDisconnectedCallback(IDeviceDisconnectedListener* listener,
                                                       std::unique_ptr<IUiDispatcher> dispatcher)
    : listener_(listener), dispatcher_(std::move(dispatcher)) {}

void DeviceDisconnectedCallback::Execute(uint32_t reason) {
    if (listener_ != nullptr) {
        // A local copy of the pointer keeps this out of the closure, so the posted call does not
        // depend on the adapter's lifetime.
        auto* listener = listener_;
        dispatcher_->Post([listener, reason] { listener->OnDeviceDisconnectedReady(reason); });
    }
}

ReceiverRdsUpdateCallback::ReceiverRdsUpdateCallback(IReceiverRdsUpdateListener* listener,
                                                     std::unique_ptr<IUiDispatcher> dispatcher)
    : listener_(listener), dispatcher_(std::move(dispatcher)) {}

void ReceiverRdsUpdateCallback::Execute(uint64_t id, RdsUpdateType updateType, uint16_t piCode,
                                        const char* ps, const char* radioText, const char* pty,
                                        bool isAText) {
    if (listener_ == nullptr) {
        return;
    }
    auto* listener = listener_;
    // The texts are valid only during the engine's call, so they are copied into strings before
    // posting. A null text becomes an empty one, and the listener cannot tell the two apart.
    dispatcher_->Post([listener, id, updateType, piCode, ps = std::string(ps ? ps : ""),
                       radioText = std::string(radioText ? radioText : ""), pty = std::string(pty ? pty : ""),
                       isAText] {
        listener->OnReceiverRdsUpdateReady(id, updateType, piCode, ps, radioText, pty, isAText);
    });
}

ReceiverSamOffsetCallback::ReceiverSamOffsetCallback(IReceiverSamOffsetListener* listener,
                                                     std::unique_ptr<IUiDispatcher> dispatcher)
    : listener_(listener), dispatcher_(std::move(dispatcher)) {}

void ReceiverSamOffsetCallback::Execute(uint64_t id, float offset) {
    if (listener_ != nullptr) {
        auto* listener = listener_;
        dispatcher_->Post([listener, id, offset] { listener->OnReceiverSamOffsetReady(id, offset); });
    }
}

}  // namespace veltrix::native::adapters
