#pragma once
// A stream over a resource of a module, with registered resources standing
// in for resources the module lacks.

#include "vm/gp/Module.h"
#include "vm/gp/ResourceStorage.h"
#include "vm/gp/Stream.h"

#include <cstdint>

namespace VM::GP {

class ResourceStream : public Stream {
public:
    ResourceStream() : Stream(&m_resourceStorage) {}

    // Names and types compare without regard to case. A resource that is
    // neither in the module nor registered writes "cannot resolve resource: "
    // to the standard error stream and gives false; a null name or type gives
    // false. Whatever was open before is closed first, also when this fails.
    bool open(HINSTANCE module, const char* name, const char* type);
    bool open(HINSTANCE module, std::int32_t id, const char* type);

    ResourceStorage& resourceStorage() { return m_resourceStorage; }

private:
    ResourceStorage m_resourceStorage;
};

}  // namespace VM::GP
