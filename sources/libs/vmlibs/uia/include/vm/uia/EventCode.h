/*
 * Numbering for the toolkit's events, commands, key values and mouse events, grouped by range: the
 * timer tick, mouse events from 1000, keys from 1100, commands from 1200, drags from 1300,
 * application events from 10000 and window events from 1000000. An event code travels as the int32
 * code argument of sendEvent and handleEvent.
 */
#pragma once
// Event numbers, built-in command ids, the modifier mask and the mouse values.

#include <cstdint>

namespace VM::UIA {

namespace EventCode {
constexpr std::int32_t TimerTick = 2;

// DropSource::trackMouse is fed this code, MouseDrag, MouseMove and MouseLeave.
constexpr std::int32_t MouseButton = 1000;
constexpr std::int32_t MouseDrag = 1001;
constexpr std::int32_t MouseMove = 1002;
constexpr std::int32_t MouseWheel = 1003;
constexpr std::int32_t MouseEnter = 1004;
constexpr std::int32_t MouseLeave = 1005;
constexpr std::int32_t MouseRelativeMove = 1006;

constexpr std::int32_t KeyDown = 1100;
constexpr std::int32_t KeyUp = 1101;
constexpr std::int32_t TextInput = 1102;
constexpr std::int32_t ModifiersChanged = 1103;
constexpr std::int32_t DeadCharacter = 1104;

constexpr std::int32_t Command = 1200;
constexpr std::int32_t UpdateMenuItem = 1201;
constexpr std::int32_t MenuPopup = 1202;

constexpr std::int32_t DragOver = 1300;
constexpr std::int32_t Drop = 1301;
constexpr std::int32_t DragLeave = 1303;
// The source target given to IDragDropDelegate::startInternalDrag gets this code, with the result,
// when the drag ends.
constexpr std::int32_t DragFinished = 1304;
// The range a top-level window hands to the application.
constexpr std::int32_t FirstDragEvent = 1300;
constexpr std::int32_t LastDragEvent = 1399;

constexpr std::int32_t WindowCreated = 1000000;
constexpr std::int32_t WindowDestroyed = 1000001;
constexpr std::int32_t WindowPaint = 1000002;
constexpr std::int32_t WindowSizeState = 1000003;
constexpr std::int32_t WindowRaised = 1000004;
constexpr std::int32_t WindowActivated = 1000005;
constexpr std::int32_t WindowDeactivated = 1000006;
constexpr std::int32_t CaptureLost = 1000007;
constexpr std::int32_t FocusIn = 1000008;
constexpr std::int32_t FocusOut = 1000009;
constexpr std::int32_t WindowSizeLimits = 1000010;
constexpr std::int32_t WindowPreferredSize = 1000011;
constexpr std::int32_t WindowClose = 1000012;
constexpr std::int32_t WindowShowing = 1000013;
constexpr std::int32_t WindowScaleChanged = 1000015;

constexpr std::int32_t AppActivated = 10000;
constexpr std::int32_t AppDeactivated = 10001;
constexpr std::int32_t AppQuitQuery = 10002;
constexpr std::int32_t AppOpenFile = 10003;
constexpr std::int32_t AppDisplayChanged = 10005;
constexpr std::int32_t AppOpenUrl = 10006;
}  // namespace EventCode

namespace CommandId {
// Application::handleEvent answers this id as a Command event, and requestQuit posts it to the
// main window after setting the quit flag.
constexpr std::int32_t Quit = 30002;
constexpr std::int32_t ZoomWindow = 30301;
constexpr std::int32_t ShowToolbar = 30311;
}  // namespace CommandId

namespace Modifiers {
// Every modifier bit lies in the top byte of a key value, which
// AcceleratorManagerImplMap::kFallbackMask (0xFF01FFFF) keeps, so a numpad key's fallback lookup
// keeps its modifiers.
constexpr std::uint32_t Shift = 0x10000000;
constexpr std::uint32_t Control = 0x20000000;
constexpr std::uint32_t Alt = 0x40000000;
constexpr std::uint32_t CapsLock = 0x02000000;
// Set only together with at least one of the four above.
constexpr std::uint32_t WindowsKey = 0x01000000;
}  // namespace Modifiers

namespace MouseButton {
// Each value is its own bit: 1, 2 and 4.
constexpr std::int32_t Left = 1;
constexpr std::int32_t Right = 2;
constexpr std::int32_t Middle = 4;
}  // namespace MouseButton

namespace MouseAction {
constexpr std::int32_t Press = 1;
constexpr std::int32_t Release = 2;
constexpr std::int32_t DoubleClick = 3;
}  // namespace MouseAction

}  // namespace VM::UIA
