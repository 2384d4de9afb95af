/*
 * Starts OLE drags for the windowing delegate. A text or internal payload becomes a data object,
 * and the drag runner, DoDragDrop unless a test swaps it, runs the modal loop with a
 * DropSourceImplWin32. The result goes to the drag-finished step and then to the caller's
 * completion. The shared drag state marks a drag as running and keeps the source target,
 * completion and internal payload for the drag's length. The start calls refuse a new drag while
 * one runs.
 */
#include "vm/uia/WindowingDragDropDelegate.h"

#include "exchange/DragState.h"
#include "exchange/WindowDragSteps.h"
#include "vm/uia/DataObjectHolder.h"
#include "vm/uia/DragPayload.h"
#include "vm/uia/InternalClipBoardFormat.h"
#include "vm/uia/TextClipBoardFormat.h"
#include "exchange/win32/DragRunnerWin32.h"
#include "exchange/win32/DropSourceImplWin32.h"

namespace VM::UIA {

namespace DETAIL {

namespace {

DragRunner currentRunner = &DoDragDrop;

}  // namespace

void setDragRunner(DragRunner runner) { currentRunner = runner != nullptr ? runner : &DoDragDrop; }

DragRunner dragRunner() { return currentRunner; }

}  // namespace DETAIL

namespace {

// Results reported in place of a drop effect: one when the drag was cancelled, the other when it
// ended without a drop.
constexpr std::int32_t kCancelledResult = 64;
constexpr std::int32_t kNothingDroppedResult = 128;

}  // namespace

void WindowingDragDropDelegate::startTextDrag(const std::string& text, std::int32_t allowedEffects,
                                              std::shared_ptr<DragImage> image, Completion completion) {
    // A text drag is ignored while another drag runs.
    if (DETAIL::dragState().running)
        return;
    TextClipBoardFormat format;
    format.setText(text);
    runDrag(format, nullptr, allowedEffects, image, std::move(completion));
}

void WindowingDragDropDelegate::startInternalDrag(std::shared_ptr<DragPayload> payload, std::int32_t allowedEffects,
                                                  WindowBase* sourceWindow, std::shared_ptr<DragImage> image,
                                                  Completion completion) {
    startInternalDrag(nullptr, std::move(payload), allowedEffects, sourceWindow, std::move(image),
                      std::move(completion));
}

void WindowingDragDropDelegate::startInternalDrag(EventTarget* sourceTarget, std::shared_ptr<DragPayload> payload,
                                                  std::int32_t allowedEffects, WindowBase* sourceWindow,
                                                  std::shared_ptr<DragImage> image, Completion completion) {
    // One drag at a time: one started from inside another (its handlers run in
    // DoDragDrop's loop) is not started, and the running one keeps its payload.
    if (DETAIL::dragState().running)
        return;
    // The format carries only a raw pointer to the payload. The drag state holds the shared
    // pointer, keeping the payload alive until the drag and its completion are done.
    const InternalClipBoardFormat format(static_cast<void*>(payload.get()), sourceWindow);
    DETAIL::dragState().internalPayload = std::move(payload);
    runDrag(format, sourceTarget, allowedEffects, image, std::move(completion));
}

void WindowingDragDropDelegate::runDrag(const ClipBoardFormat& format, EventTarget* sourceTarget,
                                        std::int32_t allowedEffects, const std::shared_ptr<DragImage>& image,
                                        Completion completion) {
    DETAIL::DragState& state = DETAIL::dragState();
    // Stored before the loop so the drag steps called during it can read them.
    state.sourceTarget = sourceTarget;
    state.completion = std::move(completion);
    const std::unique_ptr<DataObjectHolder> data = makeDataObject(format);

    std::int32_t result = kNothingDroppedResult;
    {
        auto* source = new DETAIL::DropSourceImplWin32(data->object(), image.get());
        // The source's count starts at zero and never deletes it, so this reference and the delete
        // below tie its life to this block.
        source->AddRef();
        state.running = true;
        DWORD effect = DROPEFFECT_NONE;
        DETAIL::dragRunner()(data->object(), source, static_cast<DWORD>(allowedEffects), &effect);
        // A cancel wins over any effect; with neither, the result stays kNothingDroppedResult.
        if (source->wasCancelled())
            result = kCancelledResult;
        else if (effect != DROPEFFECT_NONE)
            result = static_cast<std::int32_t>(effect);
        source->Release();
        delete source;
    }

    DETAIL::dragFinishedStep(result);
    state.running = false;
    // Moved out and cleared before the call, so a completion that starts a new drag can store its
    // own.
    Completion done = std::move(state.completion);
    state.completion = nullptr;
    if (done)
        done();
    state.internalPayload.reset();
}

}  // namespace VM::UIA
