#pragma once
// The modal message box that every library and the program ask their questions with.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace VM::GP {

enum class MessageBoxButtons : std::int32_t {
    OK = 0,
    OKCancel = 1,
    YesNo = 2,
    YesNoCancel = 3,
    RetryCancel = 4,
    AbortRetryIgnore = 5,
};

enum class MessageBoxAnswer : std::int32_t {
    OK = 0,
    Cancel = 1,
    Yes = 2,
    No = 3,
    Abort = 4,
    Retry = 5,
    Ignore = 6,
};

enum class MessageBoxIcon : std::int32_t {
    None = 0,
    Error = 1,
    Warning = 2,
    Question = 3,
    Information = 4,
};

// Task-modal over the calling thread's windows. Text and caption are UTF-8; a null
// caption means the application's display name. A box that cannot be shown answers OK.
MessageBoxAnswer messageBox(const char* text, std::size_t length, MessageBoxButtons buttons,
                            MessageBoxAnswer defaultAnswer, MessageBoxIcon icon, const char* caption = nullptr);

// When set, answers every box in place of Windows; it gets the caption as passed (maybe null).
using MessageBoxHandler =
    std::function<MessageBoxAnswer(const std::string& text, MessageBoxButtons buttons, MessageBoxAnswer defaultAnswer,
                                   MessageBoxIcon icon, const char* caption)>;
void setMessageBoxHandler(MessageBoxHandler handler);

namespace DETAIL {

// What MessageBoxW is called with; built without Windows so that it can be checked
// without showing anything.
struct NativeMessageBox {
    std::wstring text;
    std::wstring caption;
    std::uint32_t style = 0;
};

NativeMessageBox nativeMessageBox(const char* text, std::size_t length, MessageBoxButtons buttons,
                                  MessageBoxAnswer defaultAnswer, MessageBoxIcon icon, const char* caption);

// MessageBoxW's result (IDOK, IDCANCEL, ..., or 0 on failure) as an answer.
MessageBoxAnswer answerFromNative(int result);

}  // namespace DETAIL

}  // namespace VM::GP
