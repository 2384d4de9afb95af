/*
 * Tests how message-box requests are turned into native Windows calls without showing a box.
 * DETAIL::nativeMessageBox builds the style, caption and UTF-16 text, answerFromNative maps
 * Windows result IDs back to answers, and an installed handler replaces the native path inside
 * messageBox. Fixtures restore the application name to "Velmora" and clear the handler after each
 * test, because both are process-wide.
 */
#include "vm/gp/MessageBox.h"

#include "vm/gp/Application.h"
#include "vm/gp/Text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using VM::GP::MessageBoxAnswer;
using VM::GP::MessageBoxButtons;
using VM::GP::MessageBoxIcon;

// Every style carries these two flags on top of the button, default-button and icon flags.
constexpr std::uint32_t alwaysOn = MB_TASKMODAL | MB_SETFOREGROUND;

// Builds a box with empty text and no caption and keeps only its style. The plain ints are cast
// straight to the enums so out-of-range values can be tried too.
std::uint32_t styleOf(int buttons, int defaultAnswer, int icon) {
    return VM::GP::DETAIL::nativeMessageBox("", 0, static_cast<MessageBoxButtons>(buttons),
                                            static_cast<MessageBoxAnswer>(defaultAnswer),
                                            static_cast<MessageBoxIcon>(icon), nullptr)
        .style;
}

// The default answer selects a button by its position in the set. For example, buttons 3 with
// default 1 gives MB_DEFBUTTON3, and a default that is the first button or not in the set adds no
// flag. Buttons 6 and -1 fall back to MB_OK.
TEST(MessageBoxStyle, ButtonSetsWithTheirDefaultButton) {
    const struct {
        int buttons;
        int defaultAnswer;
        std::uint32_t style;
    } cases[] = {
        {0, 0, MB_OK},
        {0, 1, MB_OK},
        {1, 0, MB_OKCANCEL},
        {1, 1, MB_OKCANCEL | MB_DEFBUTTON2},
        {2, 2, MB_YESNO},
        {2, 3, MB_YESNO | MB_DEFBUTTON2},
        {3, 2, MB_YESNOCANCEL},
        {3, 3, MB_YESNOCANCEL | MB_DEFBUTTON2},
        {3, 1, MB_YESNOCANCEL | MB_DEFBUTTON3},
        {4, 5, MB_RETRYCANCEL},
        {4, 1, MB_RETRYCANCEL | MB_DEFBUTTON2},
        {5, 4, MB_ABORTRETRYIGNORE},
        {5, 5, MB_ABORTRETRYIGNORE | MB_DEFBUTTON2},
        {5, 6, MB_ABORTRETRYIGNORE | MB_DEFBUTTON3},
        {6, 1, MB_OK},
        {-1, 0, MB_OK},
    };
    for (const auto& c : cases)
        EXPECT_EQ(alwaysOn | c.style, styleOf(c.buttons, c.defaultAnswer, 0))
            << "buttons " << c.buttons << ", default " << c.defaultAnswer;
}

// Icons 1 to 4 map to error, warning, question and information; 0 and out-of-range values add no
// icon flag. Buttons 2 with default 3 keep the button flags fixed, so only the icon varies.
TEST(MessageBoxStyle, Icons) {
    const struct {
        int icon;
        std::uint32_t flag;
    } cases[] = {
        {0, 0}, {1, MB_ICONERROR}, {2, MB_ICONWARNING}, {3, MB_ICONQUESTION}, {4, MB_ICONINFORMATION}, {5, 0}, {-1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(alwaysOn | MB_YESNO | MB_DEFBUTTON2 | c.flag, styleOf(2, 3, c.icon)) << "icon " << c.icon;
}

// Only IDs with a matching answer are mapped; 0, IDCLOSE and IDTRYAGAIN all become OK.
TEST(MessageBoxAnswers, WindowsResultsBecomeAnswers) {
    const struct {
        int result;
        MessageBoxAnswer answer;
    } cases[] = {
        {IDOK, MessageBoxAnswer::OK},         {IDCANCEL, MessageBoxAnswer::Cancel},
        {IDABORT, MessageBoxAnswer::Abort},   {IDRETRY, MessageBoxAnswer::Retry},
        {IDIGNORE, MessageBoxAnswer::Ignore}, {IDYES, MessageBoxAnswer::Yes},
        {IDNO, MessageBoxAnswer::No},         {0, MessageBoxAnswer::OK},
        {IDCLOSE, MessageBoxAnswer::OK},      {IDTRYAGAIN, MessageBoxAnswer::OK},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.answer, VM::GP::DETAIL::answerFromNative(c.result)) << "result " << c.result;
}

class MessageBoxTexts : public ::testing::Test {
protected:
    // The caption test renames the application, so the name is restored for later tests.
    void TearDown() override { VM::GP::setApplicationName("Velmora"); }
};

// A null caption takes the application name current at the time of the call. An empty caption
// stays empty and does not fall back to the name.
TEST_F(MessageBoxTexts, CaptionIsTheDisplayNameUnlessGiven) {
    const auto box = [](const char* caption) {
        return VM::GP::DETAIL::nativeMessageBox("x", 1, MessageBoxButtons::OK, MessageBoxAnswer::OK,
                                                MessageBoxIcon::None, caption)
            .caption;
    };
    EXPECT_EQ(L"Velmora", box(nullptr));
    VM::GP::setApplicationName("ORVEX MARVOLT Q7 UPDATER");
    EXPECT_EQ(L"ORVEX MARVOLT Q7 UPDATER", box(nullptr));
    EXPECT_EQ(L"Quit", box("Quit"));
    EXPECT_EQ(L"", box(""));
    EXPECT_EQ(VM::GP::utf8ToUtf16("Caf\xC3\xA9"), box("Caf\xC3\xA9"));
}

TEST_F(MessageBoxTexts, TextIsTheGivenBytesConvertedFromUtf8) {
    // The string ends with a lone \xC3 lead byte, so the whole-text check compares against
    // utf8ToUtf16 and then checks only that the valid prefix survives. Length 5 cuts the text to
    // "Quit?".
    const std::string text = "Quit?\nCaf\xC3\xA9 \xC3(";
    const auto box = VM::GP::DETAIL::nativeMessageBox(text.data(), 5, MessageBoxButtons::OK, MessageBoxAnswer::OK,
                                                      MessageBoxIcon::None, nullptr);
    EXPECT_EQ(L"Quit?", box.text);
    const auto whole = VM::GP::DETAIL::nativeMessageBox(text.data(), text.size(), MessageBoxButtons::OK,
                                                        MessageBoxAnswer::OK, MessageBoxIcon::None, nullptr);
    EXPECT_EQ(VM::GP::utf8ToUtf16(text), whole.text);
    EXPECT_EQ(0u, whole.text.find(L"Quit?\nCaf\u00E9 "));
}

class MessageBoxHandler : public ::testing::Test {
protected:
    void TearDown() override { VM::GP::setMessageBoxHandler(nullptr); }
};

// The handler receives a std::string built from the given length, so 7 gives "Do you ". The answer
// 42 is no named answer, which shows it is passed back unchanged.
TEST_F(MessageBoxHandler, GetsEveryArgumentAsGivenAndItsAnswerIsReturnedUnchanged) {
    struct Call {
        std::string text;
        MessageBoxButtons buttons;
        MessageBoxAnswer defaultAnswer;
        MessageBoxIcon icon;
        const char* caption;
    } call{};
    const auto answer = static_cast<MessageBoxAnswer>(42);
    VM::GP::setMessageBoxHandler([&](const std::string& text, MessageBoxButtons buttons, MessageBoxAnswer defaultAnswer,
                                     MessageBoxIcon icon, const char* caption) {
        call = {text, buttons, defaultAnswer, icon, caption};
        return answer;
    });

    const char text[] = "Do you really want to quit?";
    EXPECT_EQ(answer, VM::GP::messageBox(text, 7, MessageBoxButtons::YesNo, MessageBoxAnswer::No,
                                         MessageBoxIcon::Question, nullptr));
    EXPECT_EQ("Do you ", call.text);
    EXPECT_EQ(MessageBoxButtons::YesNo, call.buttons);
    EXPECT_EQ(MessageBoxAnswer::No, call.defaultAnswer);
    EXPECT_EQ(MessageBoxIcon::Question, call.icon);
    EXPECT_EQ(nullptr, call.caption);

    const char caption[] = "Quit";
    // A null text with length 0 reaches the handler as an empty string.
    VM::GP::messageBox(nullptr, 0, MessageBoxButtons::OK, MessageBoxAnswer::OK, MessageBoxIcon::None, caption);
    EXPECT_EQ("", call.text);
    // Both sides are const char*, so this compares addresses: the very caption pointer must
    // arrive, not merely equal text.
    EXPECT_EQ(caption, call.caption);
}

}  // namespace
