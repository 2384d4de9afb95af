/*
 * Answers questions about the data a drag event carries: which formats it has, and the files, text
 * or internal payload in it, all read through the event's data object holder. An internal payload
 * is returned only while the drag state shows our own drag running with that very payload, matched
 * by address. Internal format ids are handed out per name from a table that counts up from the
 * application code.
 */
#include "vm/uia/WindowingDragDropDelegate.h"

#include "exchange/DragState.h"
#include "vm/gp/Application.h"
#include "vm/uia/DataObjectHolder.h"
#include "vm/uia/DragPayload.h"
#include "vm/uia/EventData.h"
#include "vm/uia/FileListClipBoardFormat.h"
#include "vm/uia/InternalClipBoardFormat.h"
#include "vm/uia/TextClipBoardFormat.h"

#include <map>

namespace VM::UIA {

namespace {

// ids maps each name to its id, and last is the most recent id handed out.
struct TypeIds {
    std::map<std::string, std::int32_t> ids;
    std::int32_t last;
};

TypeIds& typeIds() {
    // Built on first use; the first id given is applicationCode() + 1.
    static TypeIds table{{}, static_cast<std::int32_t>(GP::applicationCode())};
    return table;
}

}  // namespace

bool WindowingDragDropDelegate::readFormat(const DragEventData& event, ClipBoardFormat& format) {
    // An event without a data object has no format.
    return event.data != nullptr && event.data->readFormat(format);
}

bool WindowingDragDropDelegate::hasFormat(const DragEventData& event, std::uint32_t formatId) {
    return event.data != nullptr && event.data->hasFormat(formatId);
}

// nullopt when the format is missing or unreadable; an empty list is still a value.
std::optional<std::vector<std::wstring>> WindowingDragDropDelegate::fileList(const DragEventData& event) {
    FileListClipBoardFormat files;
    if (!readFormat(event, files))
        return std::nullopt;
    return files.paths();
}

std::optional<std::string> WindowingDragDropDelegate::text(const DragEventData& event) {
    TextClipBoardFormat text;
    if (!dragReadFormat(event, text))
        return std::nullopt;
    return text.text();
}

DragPayload* WindowingDragDropDelegate::internalData(const DragEventData& event) {
    InternalClipBoardFormat internal;
    if (!dragReadFormat(event, internal))
        return nullptr;
    // The block is only two numbers, which any program that learnt the format's
    // name can drop: it counts only when it names the payload of our own drag.
    const DETAIL::DragState& state = DETAIL::dragState();
    DragPayload* const live = state.internalPayload.get();
    // All three are needed: a running drag, a live payload, and a block naming that exact address.
    if (!state.running || live == nullptr || internal.payload() != static_cast<void*>(live))
        return nullptr;
    return live;
}

DragPayload* WindowingDragDropDelegate::findInternalData(const DragEventData& event, std::int32_t typeId) {
    DragPayload* payload = internalData(event);
    // The payload's type id must also match.
    return payload != nullptr && payload->typeId() == typeId ? payload : nullptr;
}

bool WindowingDragDropDelegate::hasInternalData(const DragEventData& event, std::int32_t typeId) {
    return findInternalData(event, typeId) != nullptr;
}

bool WindowingDragDropDelegate::hasText(const DragEventData& event) {
    return hasFormat(event, textClipboardFormatId());
}

bool WindowingDragDropDelegate::hasFileList(const DragEventData& event) {
    return hasFormat(event, fileListClipboardFormatId());
}

std::int32_t WindowingDragDropDelegate::internalFormatId(const std::string& name) {
    TypeIds& table = typeIds();
    const auto found = table.ids.find(name);
    if (found != table.ids.end())
        return found->second;
    // Ids are never reused. With applicationCode() = 100, the first new name gets 101, the next
    // 102, and the first name asked again still gets 101.
    return table.ids[name] = ++table.last;
}

IDataObject* WindowingDragDropDelegate::nativeDataObject(const DragEventData& event) {
    // Null when the event carries no data object.
    return event.data != nullptr ? event.data->object() : nullptr;
}

}  // namespace VM::UIA
