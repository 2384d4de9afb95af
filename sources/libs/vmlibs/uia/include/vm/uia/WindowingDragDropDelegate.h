#pragma once
// Drag and drop over OLE: queries read the drag's data object, starts run
// DoDragDrop on the user-interface thread until the drag ends.

#include "vm/uia/DragDropDelegate.h"

#include <map>

namespace VM::UIA {

class WindowingDragDropDelegate : public IDragDropDelegate {
public:
    DragPayload* findInternalData(const DragEventData& event, std::int32_t typeId) override;
    bool readFormat(const DragEventData& event, ClipBoardFormat& format) override;
    bool hasInternalData(const DragEventData& event, std::int32_t typeId) override;
    bool hasFormat(const DragEventData& event, std::uint32_t formatId) override;
    std::optional<std::vector<std::wstring>> fileList(const DragEventData& event) override;
    std::optional<std::string> text(const DragEventData& event) override;
    DragPayload* internalData(const DragEventData& event) override;
    bool hasText(const DragEventData& event) override;
    bool hasFileList(const DragEventData& event) override;
    // Ids follow the runtime library's application code, so that they do not
    // collide with the ids of other programs of the maker.
    std::int32_t internalFormatId(const std::string& name) override;
    void startTextDrag(const std::string& text, std::int32_t allowedEffects, std::shared_ptr<DragImage> image,
                       Completion completion) override;
    void startInternalDrag(std::shared_ptr<DragPayload> payload, std::int32_t allowedEffects, WindowBase* sourceWindow,
                           std::shared_ptr<DragImage> image, Completion completion) override;
    void startInternalDrag(EventTarget* sourceTarget, std::shared_ptr<DragPayload> payload, std::int32_t allowedEffects,
                           WindowBase* sourceWindow, std::shared_ptr<DragImage> image, Completion completion) override;
    IDataObject* nativeDataObject(const DragEventData& event) override;

private:
    void runDrag(const ClipBoardFormat& format, EventTarget* sourceTarget, std::int32_t allowedEffects,
                 const std::shared_ptr<DragImage>& image, Completion completion);
};

}  // namespace VM::UIA
