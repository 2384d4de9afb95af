/*
 * Finds a key's accelerator command, retrying with the key masked by kFallbackMask; 0 when neither
 * matches.
 */
#include "vm/uia/AcceleratorManagerImpl.h"

namespace VM::UIA {

std::int32_t AcceleratorManagerImplMap::lookup(std::uint32_t key) const {
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        it = m_entries.find(key & kFallbackMask);
    return it == m_entries.end() ? 0 : it->second;
}

}  // namespace VM::UIA
