/*
 * Checks at compile time that the portable Win32Box style and result constants equal their
 * <windows.h> counterparts, then shows a NativeMessageBox through MessageBoxW with no owner
 * window.
 */
#include "win32/MessageBoxWin32.h"

#include <windows.h>

namespace VM::GP::DETAIL {

namespace {
using namespace Win32Box;
// If any value differs, the build fails here, so callers that build styles or compare answers
// without <windows.h> cannot drift from the real values.
static_assert(okOnly == MB_OK && okCancel == MB_OKCANCEL && abortRetryIgnore == MB_ABORTRETRYIGNORE &&
              yesNoCancel == MB_YESNOCANCEL && yesNo == MB_YESNO && retryCancel == MB_RETRYCANCEL);
static_assert(iconError == MB_ICONERROR && iconQuestion == MB_ICONQUESTION && iconWarning == MB_ICONWARNING &&
              iconInformation == MB_ICONINFORMATION);
static_assert(defaultButton2 == MB_DEFBUTTON2 && defaultButton3 == MB_DEFBUTTON3 && taskModal == MB_TASKMODAL &&
              setForeground == MB_SETFOREGROUND);
static_assert(idOK == IDOK && idCancel == IDCANCEL && idAbort == IDABORT && idRetry == IDRETRY &&
              idIgnore == IDIGNORE && idYes == IDYES && idNo == IDNO);
}  // namespace

int showMessageBoxWin32(const NativeMessageBox& box) {
    // The style goes through unchanged, so it may combine one button set, one icon, a default
    // button and the modality flags.
    return MessageBoxW(nullptr, box.text.c_str(), box.caption.c_str(), box.style);
}

}  // namespace VM::GP::DETAIL
