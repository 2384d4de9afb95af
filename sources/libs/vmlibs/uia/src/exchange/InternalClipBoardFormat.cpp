/*
 * Carries a payload address and a source-window address as the internal clipboard format: two
 * 64-bit words, the payload at byte 0 and the window at byte 8. The addresses travel as plain
 * numbers and only mean something inside the process that wrote them.
 */
#include "vm/uia/InternalClipBoardFormat.h"

#include <cstring>

namespace VM::UIA {

namespace {

// Two 64-bit words, whatever the pointer size.
std::uint64_t readWord(const std::uint8_t* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof(word));
    return word;
}

void writeWord(std::uint8_t* bytes, std::uint64_t word) { std::memcpy(bytes, &word, sizeof(word)); }

}  // namespace

InternalClipBoardFormat::InternalClipBoardFormat() : RawDataClipBoardFormat(&internalClipboardFormatId) {}

InternalClipBoardFormat::InternalClipBoardFormat(void* payload, WindowBase* sourceWindow)
    : RawDataClipBoardFormat(&internalClipboardFormatId), m_payload(payload), m_sourceWindow(sourceWindow) {}

bool InternalClipBoardFormat::decode(const std::uint8_t* bytes, std::size_t count) {
    // A short block is rejected and leaves both fields unchanged.
    if (bytes == nullptr || count < kBlockSize)
        return false;
    // The word is narrowed through uintptr_t to the pointer's width, mirroring how encode widened
    // it.
    m_payload = reinterpret_cast<void*>(static_cast<std::uintptr_t>(readWord(bytes)));
    m_sourceWindow = reinterpret_cast<WindowBase*>(static_cast<std::uintptr_t>(readWord(bytes + 8)));
    return true;
}

void InternalClipBoardFormat::encode(std::uint8_t* destination) const {
    // The destination must hold both words, 16 bytes.
    writeWord(destination, reinterpret_cast<std::uintptr_t>(m_payload));
    writeWord(destination + 8, reinterpret_cast<std::uintptr_t>(m_sourceWindow));
}

}  // namespace VM::UIA
