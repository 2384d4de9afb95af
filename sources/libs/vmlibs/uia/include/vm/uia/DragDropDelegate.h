#pragma once
// The process-wide way in which the widget toolkit looks into drags and starts
// them: OLE once the application runs, a delegate that does nothing before.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct IDataObject;

namespace VM::UIA {

class ClipBoardFormat;
class DragPayload;
class EventTarget;
class WindowBase;
struct DragEventData;
struct DragImage;

class IDragDropDelegate {
public:
    using Completion = std::function<void()>;

    virtual ~IDragDropDelegate() = default;

    // The internal payload when its type id is the one given.
    virtual DragPayload* findInternalData(const DragEventData& event, std::int32_t typeId) = 0;
    virtual bool readFormat(const DragEventData& event, ClipBoardFormat& format) = 0;
    virtual bool hasInternalData(const DragEventData& event, std::int32_t typeId) = 0;
    virtual bool hasFormat(const DragEventData& event, std::uint32_t formatId) = 0;
    virtual std::optional<std::vector<std::wstring>> fileList(const DragEventData& event) = 0;
    virtual std::optional<std::string> text(const DragEventData& event) = 0;
    virtual DragPayload* internalData(const DragEventData& event) = 0;
    virtual bool hasText(const DragEventData& event) = 0;
    virtual bool hasFileList(const DragEventData& event) = 0;
    // The type id of a payload kind, the same for the same name in one process.
    virtual std::int32_t internalFormatId(const std::string& name) = 0;
    // Each runs the drag to its end, then calls the completion function.
    virtual void startTextDrag(const std::string& text, std::int32_t allowedEffects, std::shared_ptr<DragImage> image,
                               Completion completion) = 0;
    virtual void startInternalDrag(std::shared_ptr<DragPayload> payload, std::int32_t allowedEffects,
                                   WindowBase* sourceWindow, std::shared_ptr<DragImage> image,
                                   Completion completion) = 0;
    // The source target gets 1304 with the result when the drag ends.
    virtual void startInternalDrag(EventTarget* sourceTarget, std::shared_ptr<DragPayload> payload,
                                   std::int32_t allowedEffects, WindowBase* sourceWindow,
                                   std::shared_ptr<DragImage> image, Completion completion) = 0;
    virtual IDataObject* nativeDataObject(const DragEventData& event) = 0;
};

// Installs the delegate and deletes the previous one; null installs one that
// does nothing.
void setDragDropDelegate(std::unique_ptr<IDragDropDelegate> delegate);
IDragDropDelegate& dragDropDelegate();

bool dragHasFormat(const DragEventData& event, std::uint32_t formatId);
bool dragReadFormat(const DragEventData& event, ClipBoardFormat& format);
DragPayload* dragInternalData(const DragEventData& event);

}  // namespace VM::UIA
