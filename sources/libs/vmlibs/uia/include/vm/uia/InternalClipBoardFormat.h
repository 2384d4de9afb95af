#pragma once
// An in-process format: a payload pointer and the window the data came from.
// Only meaningful inside the process that wrote it, which the per-process
// format name ensures.

#include "vm/uia/ClipBoardFormat.h"

namespace VM::UIA {

class WindowBase;

class InternalClipBoardFormat : public RawDataClipBoardFormat {
public:
    static constexpr std::size_t kBlockSize = 16;

    InternalClipBoardFormat();
    InternalClipBoardFormat(void* payload, WindowBase* sourceWindow);

    void* payload() const { return m_payload; }
    WindowBase* sourceWindow() const { return m_sourceWindow; }

    // A block shorter than the two words fails and leaves both as they were.
    bool decode(const std::uint8_t* bytes, std::size_t count) override;
    void encode(std::uint8_t* destination) const override;
    std::size_t byteSize() const override { return kBlockSize; }

private:
    void* m_payload = nullptr;
    WindowBase* m_sourceWindow = nullptr;
};

}  // namespace VM::UIA
