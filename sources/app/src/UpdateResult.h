#pragma once
// The outcome of one update, written once by the update worker and polled by the page.

#include <atomic>
#include <cstdint>

namespace VM {

class UpdateResult {
public:
    static constexpr int32_t running = 0;
    static constexpr int32_t imageWritten = 1;  // written and manifested; revision unchecked
    static constexpr int32_t notInDfuMode = -1;
    static constexpr int32_t downloadFailed = -2;  // DFU_ABORT was sent

    UpdateResult() = default;
    UpdateResult(const UpdateResult&) = delete;
    UpdateResult& operator=(const UpdateResult&) = delete;

    // Release pairs with the reader's acquire: whoever sees the final value also sees
    // everything the worker did before (the device closed).
    void store(int32_t value) { current.store(value, std::memory_order_release); }
    int32_t load() const { return current.load(std::memory_order_acquire); }

private:
    std::atomic<int32_t> current{running};
};

}  // namespace VM
