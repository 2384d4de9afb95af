/*
 * Gives every storage its shared behaviour: open means any state but Closed, the 32-bit tell and
 * seek forward to the 64-bit overrides, and admitWrite gates writes.
 */
#include "vm/gp/IStorage.h"

namespace VM::GP {

IStorage::~IStorage() = default;

bool IStorage::isOpen() const { return m_state != Closed; }

std::int64_t IStorage::tell() { return tell64(); }

void IStorage::seek(std::int32_t offset, std::int32_t origin) { seek64(static_cast<std::int64_t>(offset), origin); }

bool IStorage::admitWrite() {
    if (!canTransfer())
        return false;
    // Writing without write access is refused and also sets Error.
    if ((m_accessMode & AccessWrite) == 0) {
        m_state = Error;
        return false;
    }
    return true;
}

}  // namespace VM::GP
