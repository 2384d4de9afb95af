#pragma once
// What an internal drag carries: any object of this process, told apart by
// its type id (an id of IDragDropDelegate::internalFormatId).

#include <cstdint>

namespace VM::UIA {

class DragPayload {
public:
    explicit DragPayload(std::int32_t typeId) : m_typeId(typeId) {}
    virtual ~DragPayload() = default;

    std::int32_t typeId() const { return m_typeId; }

private:
    std::int32_t m_typeId;
};

}  // namespace VM::UIA
