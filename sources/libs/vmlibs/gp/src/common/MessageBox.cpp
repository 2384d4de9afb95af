/*
 * Shows a message and returns the answer, through an installed handler when there is one and
 * through a native Win32 box otherwise. The native path builds a UTF-16 text, a caption and style
 * flags from the button set, default answer and icon, then maps the button the box returns back to
 * an answer.
 */
#include "vm/gp/MessageBox.h"

#include "vm/gp/Application.h"
#include "vm/gp/Text.h"
#include "win32/MessageBoxWin32.h"

#include <mutex>

namespace VM::GP {

namespace {

std::mutex handlerMutex;
MessageBoxHandler handler;

std::uint32_t buttonSet(MessageBoxButtons buttons) {
    using namespace DETAIL::Win32Box;
    // Any button set not listed, plain OK included, falls back to okOnly.
    switch (buttons) {
    case MessageBoxButtons::OKCancel:
        return okCancel;
    case MessageBoxButtons::YesNo:
        return yesNo;
    case MessageBoxButtons::YesNoCancel:
        return yesNoCancel;
    case MessageBoxButtons::RetryCancel:
        return retryCancel;
    case MessageBoxButtons::AbortRetryIgnore:
        return abortRetryIgnore;
    default:
        return okOnly;
    }
}

// The first button stays the default unless the answer names a later one of the set.
std::uint32_t defaultButton(MessageBoxButtons buttons, MessageBoxAnswer answer) {
    using namespace DETAIL::Win32Box;
    using B = MessageBoxButtons;
    using A = MessageBoxAnswer;
    // Example: YesNoCancel with default No picks the second button and with Cancel the third; Yes,
    // or an answer outside the set, keeps the first.
    if ((buttons == B::OKCancel && answer == A::Cancel) || (buttons == B::YesNo && answer == A::No) ||
        (buttons == B::YesNoCancel && answer == A::No) || (buttons == B::RetryCancel && answer == A::Cancel) ||
        (buttons == B::AbortRetryIgnore && answer == A::Retry))
        return defaultButton2;
    if ((buttons == B::YesNoCancel && answer == A::Cancel) || (buttons == B::AbortRetryIgnore && answer == A::Ignore))
        return defaultButton3;
    return 0;
}

std::uint32_t iconFlag(MessageBoxIcon icon) {
    using namespace DETAIL::Win32Box;
    switch (icon) {
    case MessageBoxIcon::Error:
        return iconError;
    case MessageBoxIcon::Warning:
        return iconWarning;
    case MessageBoxIcon::Question:
        return iconQuestion;
    case MessageBoxIcon::Information:
        return iconInformation;
    // No icon flag is set unless one of the four icons is asked for.
    default:
        return 0;
    }
}

}  // namespace

MessageBoxAnswer messageBox(const char* text, std::size_t length, MessageBoxButtons buttons,
                            MessageBoxAnswer defaultAnswer, MessageBoxIcon icon, const char* caption) {
    MessageBoxHandler answerer;
    {
        std::lock_guard<std::mutex> lock(handlerMutex);
        // The handler is copied and called outside the lock, so it may replace itself through
        // setMessageBoxHandler without deadlock.
        answerer = handler;
    }
    if (answerer)
        return answerer(text ? std::string(text, length) : std::string(), buttons, defaultAnswer, icon, caption);

    const DETAIL::NativeMessageBox box = DETAIL::nativeMessageBox(text, length, buttons, defaultAnswer, icon, caption);
    return DETAIL::answerFromNative(DETAIL::showMessageBoxWin32(box));
}

void setMessageBoxHandler(MessageBoxHandler newHandler) {
    std::lock_guard<std::mutex> lock(handlerMutex);
    handler = std::move(newHandler);
}

namespace DETAIL {

NativeMessageBox nativeMessageBox(const char* text, std::size_t length, MessageBoxButtons buttons,
                                  MessageBoxAnswer defaultAnswer, MessageBoxIcon icon, const char* caption) {
    NativeMessageBox box;
    box.text = utf8ToUtf16(text ? std::string(text, length) : std::string());
    // Without a caption, the application name is used.
    box.caption = utf8ToUtf16(caption ? std::string(caption) : applicationName());
    // taskModal and setForeground are always set; the remaining flags follow the arguments.
    box.style = Win32Box::taskModal | Win32Box::setForeground | buttonSet(buttons) |
                defaultButton(buttons, defaultAnswer) | iconFlag(icon);
    return box;
}

MessageBoxAnswer answerFromNative(int result) {
    using namespace Win32Box;
    // Any result not listed maps to OK.
    switch (result) {
    case idCancel:
        return MessageBoxAnswer::Cancel;
    case idAbort:
        return MessageBoxAnswer::Abort;
    case idRetry:
        return MessageBoxAnswer::Retry;
    case idIgnore:
        return MessageBoxAnswer::Ignore;
    case idYes:
        return MessageBoxAnswer::Yes;
    case idNo:
        return MessageBoxAnswer::No;
    default:
        return MessageBoxAnswer::OK;
    }
}

}  // namespace DETAIL

}  // namespace VM::GP
