/*
 * Holds text and its memory charge in a shared, immutable block; default-constructed values all
 * share one empty block.
 */
#include "vm/vwl/StyleText.h"

#include "style/StyleMemory.h"

namespace VM::VWL {

StyleText::StyleText() {
    static const std::shared_ptr<const Held> none = std::make_shared<const Held>(Held{std::string(), {}});
    m_held = none;
}

StyleText::StyleText(std::string text, UIA::MemoryCharge charge)
    : m_held(std::make_shared<const Held>(Held{std::move(text), std::move(charge)})) {}

// The estimate is the shared-pointer block, the Held itself and the string's heap bytes.
std::uint64_t StyleText::bytesOf(const std::string& text) {
    return DETAIL::kSharedBlockBytes + sizeof(Held) + DETAIL::textHeapBytes(text);
}

}  // namespace VM::VWL
