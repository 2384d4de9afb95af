#pragma once
// MessageBoxW and the values of its style and result, so that portable code can
// build the style without <windows.h>. MessageBoxWin32.cpp checks them against it.

#include "vm/gp/MessageBox.h"

#include <cstdint>

namespace VM::GP::DETAIL {

namespace Win32Box {

constexpr std::uint32_t okOnly = 0x0;             // MB_OK
constexpr std::uint32_t okCancel = 0x1;           // MB_OKCANCEL
constexpr std::uint32_t abortRetryIgnore = 0x2;   // MB_ABORTRETRYIGNORE
constexpr std::uint32_t yesNoCancel = 0x3;        // MB_YESNOCANCEL
constexpr std::uint32_t yesNo = 0x4;              // MB_YESNO
constexpr std::uint32_t retryCancel = 0x5;        // MB_RETRYCANCEL
constexpr std::uint32_t iconError = 0x10;         // MB_ICONERROR
constexpr std::uint32_t iconQuestion = 0x20;      // MB_ICONQUESTION
constexpr std::uint32_t iconWarning = 0x30;       // MB_ICONWARNING
constexpr std::uint32_t iconInformation = 0x40;   // MB_ICONINFORMATION
constexpr std::uint32_t defaultButton2 = 0x100;   // MB_DEFBUTTON2
constexpr std::uint32_t defaultButton3 = 0x200;   // MB_DEFBUTTON3
constexpr std::uint32_t taskModal = 0x2000;       // MB_TASKMODAL
constexpr std::uint32_t setForeground = 0x10000;  // MB_SETFOREGROUND

constexpr int idOK = 1;
constexpr int idCancel = 2;
constexpr int idAbort = 3;
constexpr int idRetry = 4;
constexpr int idIgnore = 5;
constexpr int idYes = 6;
constexpr int idNo = 7;

}  // namespace Win32Box

// MessageBoxW without an owner window; its result as is (0 when it failed).
int showMessageBoxWin32(const NativeMessageBox& box);

}  // namespace VM::GP::DETAIL
