#pragma once
// The application's accelerator table: key values (key code with modifiers)
// to command ids.

#include <cstdint>
#include <map>

namespace VM::UIA {

class AcceleratorManagerImpl {
public:
    virtual ~AcceleratorManagerImpl() = default;
    // Inserts, or replaces the id of a key already there.
    virtual void add(std::uint32_t key, std::int32_t commandId) = 0;
    virtual void clear() = 0;
    // The id of the key, 0 when there is none.
    virtual std::int32_t lookup(std::uint32_t key) const = 0;
};

class AcceleratorManagerImplMap : public AcceleratorManagerImpl {
public:
    // Clears the numpad flag (and bits 17 to 22): a numpad key finds the entry
    // of its main-keyboard key when it has none of its own.
    static constexpr std::uint32_t kFallbackMask = 0xFF01FFFF;

    void add(std::uint32_t key, std::int32_t commandId) override { m_entries[key] = commandId; }
    void clear() override { m_entries.clear(); }
    std::int32_t lookup(std::uint32_t key) const override;

private:
    std::map<std::uint32_t, std::int32_t> m_entries;
};

}  // namespace VM::UIA
