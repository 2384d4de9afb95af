/*
 * Opens a resource for reading into the stream's ResourceStorage, either by name or by numeric id.
 * The module's Win32 resources are searched first. When that search fails, the name, or the type
 * together with the id, is looked up among registered resources. Either way, the block that is
 * found is attached read-only, and each call first drops whatever resource was attached before.
 */
#include "vm/gp/ResourceStream.h"

#include "vm/gp/RegisteredResource.h"
#include "win32/ModuleResourceWin32.h"

#include <iostream>
#include <stdexcept>

namespace VM::GP {

bool ResourceStream::open(HINSTANCE module, const char* name, const char* type) {
    // A failed open must not leave an earlier resource readable.
    m_resourceStorage.detach();
    if (!name || !type)
        return false;
    DETAIL::ModuleResourceWin32 resource;
    if (DETAIL::findModuleResourceWin32(module, name, type, resource))
        return m_resourceStorage.attachMemory(resource.data, resource.size);
    // A std::runtime_error from the registered lookup is logged to std::cerr and becomes false.
    // Any other exception passes to the caller.
    try {
        RegisteredResource registered = findRegisteredResource(Identifier(std::string(name)));
        return m_resourceStorage.attachMemory(registered.data, registered.size);
    } catch (const std::runtime_error&) {
        std::cerr << "cannot resolve resource: " << name << std::endl;
        return false;
    }
}

bool ResourceStream::open(HINSTANCE module, std::int32_t id, const char* type) {
    m_resourceStorage.detach();
    if (!type)
        return false;
    DETAIL::ModuleResourceWin32 resource;
    if (DETAIL::findModuleResourceWin32(module, id, type, resource))
        return m_resourceStorage.attachMemory(resource.data, resource.size);
    try {
        // Here the type string, not the id, forms the Identifier; the id is passed as a separate
        // argument.
        RegisteredResource registered = findRegisteredResource(Identifier(std::string(type)), id);
        return m_resourceStorage.attachMemory(registered.data, registered.size);
    } catch (const std::runtime_error&) {
        std::cerr << "cannot resolve resource: " << type << ' ' << id << std::endl;
        return false;
    }
}

}  // namespace VM::GP
