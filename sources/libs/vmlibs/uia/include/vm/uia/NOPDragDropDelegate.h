/*
 * Answers each query of IDragDropDelegate with a fixed no, null, nullopt or 0, whatever the event
 * data, so callers take their no-data paths without any platform work.
 */
#pragma once
// The delegate of a process without drag and drop: every drag looks empty and
// none starts.

#include "vm/uia/DragDropDelegate.h"

namespace VM::UIA {

class NOPDragDropDelegate : public IDragDropDelegate {
public:
    // Null for any event and any internal format id, matching hasInternalData below.
    DragPayload* findInternalData(const DragEventData&, std::int32_t) override { return nullptr; }
    // The format passed in is left exactly as it was.
    bool readFormat(const DragEventData&, ClipBoardFormat&) override { return false; }
    bool hasInternalData(const DragEventData&, std::int32_t) override { return false; }
    bool hasFormat(const DragEventData&, std::uint32_t) override { return false; }
    std::optional<std::vector<std::wstring>> fileList(const DragEventData&) override { return std::nullopt; }
    std::optional<std::string> text(const DragEventData&) override { return std::nullopt; }
    DragPayload* internalData(const DragEventData&) override { return nullptr; }
    bool hasText(const DragEventData&) override { return false; }
    bool hasFileList(const DragEventData&) override { return false; }
    // Every name gets the same id, 0, so ids cannot tell formats apart here.
    std::int32_t internalFormatId(const std::string&) override { return 0; }
    // The arguments are released; the completion function is not called.
    void startTextDrag(const std::string&, std::int32_t, std::shared_ptr<DragImage>, Completion) override {}
    void startInternalDrag(std::shared_ptr<DragPayload>, std::int32_t, WindowBase*, std::shared_ptr<DragImage>,
                           Completion) override {}
    // Like the overload above, the event target is ignored and nothing is kept.
    void startInternalDrag(EventTarget*, std::shared_ptr<DragPayload>, std::int32_t, WindowBase*,
                           std::shared_ptr<DragImage>, Completion) override {}
    // No platform data object stands behind any drag event here.
    IDataObject* nativeDataObject(const DragEventData&) override { return nullptr; }
};

}  // namespace VM::UIA
