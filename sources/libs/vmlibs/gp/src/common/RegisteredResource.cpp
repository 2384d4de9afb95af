/*
 * Keeps two process-wide registries of RegisteredResource values, one keyed by name and one keyed
 * by a type and a numeric id. Registering a key that already exists replaces its value. A lookup
 * returns the stored value and throws std::runtime_error when the key is absent. Both tables are
 * function-local statics, created on first use.
 */
#include "vm/gp/RegisteredResource.h"

#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace VM::GP {

namespace {

using TypedId = std::pair<Identifier, std::int32_t>;

struct NameHash {
    // Key equality comes from Identifier's operator==, through std::equal_to.
    std::size_t operator()(Identifier name) const { return static_cast<std::size_t>(name.hash()); }
};

// FNV-1a 64 over the id's bytes, lowest first, plus the type's hash times
// the 64-bit golden-ratio constant.
struct TypedIdHash {
    std::size_t operator()(const TypedId& key) const {
        std::uint64_t hash = 0xCBF29CE484222325ull;
        // The cast to unsigned makes the byte shifts well defined for negative ids; -1 gives four
        // 0xFF bytes.
        auto id = static_cast<std::uint32_t>(key.second);
        for (int byte = 0; byte < 4; ++byte) {
            hash ^= (id >> (8 * byte)) & 0xFFu;
            hash *= 0x100000001B3ull;
        }
        return static_cast<std::size_t>(hash + key.first.hash() * 0x9E3779B97F4A8000ull);
    }
};

std::unordered_map<Identifier, RegisteredResource, NameHash>& namedResources() {
    static std::unordered_map<Identifier, RegisteredResource, NameHash> table;
    return table;
}

std::unordered_map<TypedId, RegisteredResource, TypedIdHash>& typedResources() {
    static std::unordered_map<TypedId, RegisteredResource, TypedIdHash> table;
    return table;
}

template <class tTable, class tKey>
RegisteredResource find(const tTable& table, const tKey& key) {
    auto found = table.find(key);
    if (found == table.end())
        throw std::runtime_error("resource not found");
    return found->second;
}

}  // namespace

void registerResource(Identifier name, RegisteredResource resource) {
    // Registering an existing name again replaces its resource.
    namedResources().insert_or_assign(name, resource);
}

void registerResource(Identifier type, std::int32_t id, RegisteredResource resource) {
    // Replaces any resource already registered under the same type and id.
    typedResources().insert_or_assign(TypedId(type, id), resource);
}

RegisteredResource findRegisteredResource(Identifier name) { return find(namedResources(), name); }

RegisteredResource findRegisteredResource(Identifier type, std::int32_t id) {
    return find(typedResources(), TypedId(type, id));
}

}  // namespace VM::GP
