#pragma once
// Process-wide stand-ins for module resources: blocks registered under a
// name, or under a type and an integer id, that resource streams fall back to.

#include "vm/gp/Identifier.h"

#include <cstdint>

namespace VM::GP {

struct RegisteredResource {
    const void* data;
    std::uint32_t size;
};

// The block must outlive the process's use of it; a later registration under
// the same key replaces an earlier one. Not safe against concurrent look-ups.
void registerResource(Identifier name, RegisteredResource resource);
void registerResource(Identifier type, std::int32_t id, RegisteredResource resource);

// Throw std::runtime_error "resource not found" when absent.
RegisteredResource findRegisteredResource(Identifier name);
RegisteredResource findRegisteredResource(Identifier type, std::int32_t id);

}  // namespace VM::GP
