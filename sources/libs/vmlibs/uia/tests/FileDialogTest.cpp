/*
 * Tests the file dialog wrapper in two layers. The first layer checks how the filter list is built
 * from allowed file-type groups, and how a save answer's filter index picks a type and adds its
 * extension. The second layer runs the real Windows dialogs, with a second thread finding the
 * dialog window and pressing its buttons. The filter tests need only the standard file types,
 * loaded and released around each test. The run tests add OLE and a temp folder, and clear the
 * message box handler afterwards.
 */
#include "vm/uia/FileDialog.h"

#include "vm/gp/FileTypes.h"
#include "vm/gp/MessageBox.h"

#include "TempFolder.h"
#include "DialogDriver.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <ole2.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace FileTypes = VM::GP::FileTypes;
using VM::GP::FileType;
using VM::GP::FileTypeGroup;
using VM::UIA::FileDialog;

// Type indexes go to type() and group indexes go to group(); the case tables mix both.
constexpr int kUnknown = 0, kDirectory = 1, kWav = 3, kAiff = 4, kMidi = 6;
constexpr int kAllFilesGroup = 0, kAudioGroup = 1, kSampleGroup = 2, kMidiGroup = 4;

FileType* type(int index) { return FileTypes::standardType(index); }

FileTypeGroup* group(int index) { return FileTypes::standardGroup(index); }

// The filter list with each NUL shown as '|'.
std::wstring shown(std::wstring text) {
    // Turns the NUL-separated list into visible text, so "All Files (*.*)\0*.*\0\0" compares as
    // "All Files (*.*)|*.*||".
    for (wchar_t& c : text)
        if (c == L'\0')
            c = L'|';
    return text;
}

class FileDialogFilters : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, but gtest still runs TearDown, so exit() follows
    // every init().
    void SetUp() override { ASSERT_TRUE(FileTypes::init()); }
    void TearDown() override { FileTypes::exit(); }
};

TEST_F(FileDialogFilters, BuiltFromTheAllowedGroups) {
    // Each row holds the kind passed to buildFilters, the 0-based entry it should preselect (-1
    // for none), the expected list and the default extension.
    const struct {
        const char* name;
        std::int32_t kind;
        std::vector<int> groups;  // standard group indexes, or -1 - type index for a type's own group
        int preferredGroup;
        int chosenType;
        std::int32_t preselected;
        std::wstring list;
        std::wstring defaultExtension;
    } cases[] = {
        {"save, one type with two extensions",
         1,
         {-1 - kAiff},
         -1,
         -1,
         -1,
         L"AIFF File (*.aif;*.aiff)|*.aif;*.aiff||",
         L"aif"},
        {"open, a group of two types first",
         0,
         {kAudioGroup},
         -1,
         -1,
         -1,
         L"Audio Files (*.wav;*.aif;*.aiff)|*.wav;*.aif;*.aiff|WAV Files (*.wav)|*.wav|"
         L"AIFF Files (*.aif;*.aiff)|*.aif;*.aiff||",
         L"wav"},
        {"open, preferred group",
         0,
         {kSampleGroup, kAudioGroup},
         kAudioGroup,
         -1,
         0,
         L"Audio Files (*.wav;*.aif;*.aiff)|*.wav;*.aif;*.aiff|WAV Files (*.wav)|*.wav|"
         L"AIFF Files (*.aif;*.aiff)|*.aif;*.aiff||",
         L"wav"},
        {"open, a single-type group and all files last",
         0,
         {kAllFilesGroup, kMidiGroup},
         kAllFilesGroup,
         -1,
         1,
         L"Midi Sequences (*.mid)|*.mid|All Files (*.*)|*.*||",
         L"mid"},
        {"save, preselected type",
         1,
         {kAudioGroup},
         -1,
         kAiff,
         1,
         L"WAV File (*.wav)|*.wav|AIFF File (*.aif;*.aiff)|*.aif;*.aiff||",
         L"wav"},
        {"save, the all-files group only as its own entry",
         1,
         {kAllFilesGroup, kAudioGroup},
         -1,
         kWav,
         0,
         L"WAV File (*.wav)|*.wav|AIFF File (*.aif;*.aiff)|*.aif;*.aiff|All Files (*.*)|*.*||",
         L"wav"},
        {"a pattern first gives no default extension",
         1,
         {-1 - kDirectory, -1 - kWav},
         -1,
         -1,
         -1,
         L"Directory (*.*)|*.*|WAV File (*.wav)|*.wav||",
         L""},
        {"open, all files only", 0, {kAllFilesGroup}, -1, kUnknown, -1, L"All Files (*.*)|*.*||", L""},
        {"no groups", 0, {}, -1, -1, -1, L"|", L""},
    };
    // A fresh dialog per case keeps groups and the chosen type from carrying over between rows.
    for (const auto& c : cases) {
        FileDialog dialog;
        std::vector<FileTypeGroup*> groups;
        for (int g : c.groups)
            groups.push_back(g >= 0 ? group(g) : type(-1 - g)->group);
        dialog.setAllowedGroups(groups);
        dialog.setPreferredGroup(c.preferredGroup >= 0 ? group(c.preferredGroup) : nullptr);
        dialog.setChosenType(c.chosenType >= 0 ? type(c.chosenType) : nullptr);
        // For "save, preselected type" the chosen AIFF is the second entry, so the expected return
        // is 1; with no chosen or preferred type it is -1.
        EXPECT_EQ(c.preselected, dialog.buildFilters(c.kind)) << c.name;
        const FileDialog::tFilterList list = dialog.filterList();
        EXPECT_EQ(c.list, shown(list.text)) << c.name;
        EXPECT_EQ(c.defaultExtension, list.defaultExtension) << c.name;
    }
}

TEST_F(FileDialogFilters, SaveAnswerGetsTheChosenTypesExtension) {
    FileDialog dialog;
    dialog.setAllowedGroups({group(kAudioGroup), group(kAllFilesGroup)});
    // With no chosen type nothing is preselected; the filter indexes in the cases below count
    // these entries from 1.
    ASSERT_EQ(-1, dialog.buildFilters(FileDialog::kSave));  // 1 WAV, 2 AIFF, 3 all files
    const struct {
        const wchar_t* name;
        std::uint32_t filterIndex;
        const wchar_t* path;
        int chosenType;
    } cases[] = {
        {L"C:\\set\\take", 1, L"C:\\set\\take.wav", kWav},
        {L"C:\\set\\take", 2, L"C:\\set\\take.aif", kAiff},
        {L"C:\\set\\take.mp3", 1, L"C:\\set\\take.mp3", kWav},
        {L"C:\\set.old\\take", 1, L"C:\\set.old\\take.wav", kWav},
        {L"C:\\set\\take", 3, L"C:\\set\\take", -1},  // "*" is no extension
        {L"C:\\set\\take", 0, L"C:\\set\\take", -1},
        {L"C:\\set\\take", 4, L"C:\\set\\take", -1},  // not an entry of ours
        {L"C:\\set\\take", 0xFFFFFFFF, L"C:\\set\\take", -1},
    };
    // Index 2 picks AIFF and appends ".aif", its first extension. A name that already has an
    // extension (take.mp3) is kept, and a dot in a folder name (set.old) does not count as one.
    // Indexes 0, 4 and 0xFFFFFFFF fall outside the three entries, so they leave the name as typed
    // and clear the chosen type.
    for (const auto& c : cases) {
        // Resetting to MIDI every round makes a type that takeSaveAnswer failed to replace show up
        // as a mismatch.
        dialog.setChosenType(type(kMidi));
        dialog.takeSaveAnswer(c.name, c.filterIndex);
        EXPECT_EQ(c.path, dialog.path()) << c.filterIndex;
        EXPECT_EQ(c.chosenType >= 0 ? type(c.chosenType) : nullptr, dialog.chosenType()) << c.filterIndex;
    }
}

// The real dialogs, answered from a second thread.
class FileDialogRun : public FileDialogFilters {
protected:
    void SetUp() override {
        FileDialogFilters::SetUp();
        // OLE is initialized on the test thread, which is the thread that calls run().
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    }
    void TearDown() override {
        // Clearing the handler keeps a lambda that captures a finished test's locals from staying
        // installed.
        VM::GP::setMessageBoxHandler(nullptr);
        OleUninitialize();
        FileDialogFilters::TearDown();
    }

    // Runs the dialog while the user's part runs on its own thread.
    template <typename User>
    bool runAnswered(FileDialog& dialog, std::int32_t kind, User user) {
        // The user thread must start first because run() blocks until the dialog closes. Joining
        // afterwards keeps the lambda's captured references alive while it runs.
        std::thread thread(user);
        const bool confirmed = dialog.run(kind, nullptr);
        thread.join();
        return confirmed;
    }

    VM::GP::Testing::TempFolder m_folder;
};

TEST_F(FileDialogRun, CancelledOrUnknownKindAnswersFalseWithoutPath) {
    FileDialog dialog;
    dialog.setAllowedGroups({group(kAudioGroup)});
    // Kind 3 shows no dialog, so no user thread is needed and run() answers false directly.
    EXPECT_FALSE(dialog.run(3, nullptr));
    EXPECT_FALSE(runAnswered(dialog, FileDialog::kOpen, [] {
        const HWND window = UiaTest::waitForDialog();
        ASSERT_NE(nullptr, window);
        UiaTest::pressButton(window, IDCANCEL);
    }));
    EXPECT_EQ(L"", dialog.path());
    // kind() reports the last run's kind even when that run was cancelled.
    EXPECT_EQ(FileDialog::kOpen, dialog.kind());
}

TEST_F(FileDialogRun, OpenTakesTheTypedName) {
    const std::wstring take = m_folder.write("take.wav", "RIFF");
    FileDialog dialog;
    dialog.setTitle("Open a take");
    dialog.setAllowedGroups({group(kAudioGroup), group(kAllFilesGroup)});
    // The user thread fills this buffer, and the main thread reads it only after runAnswered has
    // joined.
    wchar_t title[64] = {};
    EXPECT_TRUE(runAnswered(dialog, FileDialog::kOpen, [&] {
        const HWND window = UiaTest::waitForDialog();
        ASSERT_NE(nullptr, window);
        GetWindowTextW(window, title, 64);
        ASSERT_TRUE(UiaTest::setFileName(window, take)) << UiaTest::describeChildren(window);
        UiaTest::pressButton(window, IDOK);
    }));
    EXPECT_STREQ(L"Open a take", title);
    EXPECT_EQ(take, dialog.path());
    // An open answer sets only the path; chosenType stays null even for a .wav name.
    EXPECT_EQ(nullptr, dialog.chosenType());
}

TEST_F(FileDialogRun, SaveNeverReplacesAFileUnasked) {
    // No default extension (the first filter is a pattern), so the dialog asks
    // about "name" and the extension is added afterwards.
    const std::wstring existing = m_folder.write("name.wav", "keep");
    const std::wstring typed = m_folder.file("name");
    std::vector<std::string> questions;
    // The first run answers No, so the dialog opens again and a cancel gives false with an empty
    // path. The second run answers Yes, which makes two questions and sets the path to name.wav
    // with type WAV.
    VM::GP::MessageBoxAnswer answer = VM::GP::MessageBoxAnswer::No;
    VM::GP::setMessageBoxHandler([&](const std::string& text, VM::GP::MessageBoxButtons buttons,
                                     VM::GP::MessageBoxAnswer, VM::GP::MessageBoxIcon, const char*) {
        EXPECT_EQ(VM::GP::MessageBoxButtons::YesNo, buttons);
        questions.push_back(text);
        return answer;
    });
    FileDialog dialog;
    dialog.setAllowedGroups({type(kDirectory)->group, type(kWav)->group});
    auto typeNameAsWav = [&](HWND window) {
        UiaTest::chooseFilter(window, 1);
        ASSERT_TRUE(UiaTest::setFileName(window, typed));
        UiaTest::pressButton(window, IDOK);
    };

    EXPECT_FALSE(runAnswered(dialog, FileDialog::kSave, [&] {
        const HWND first = UiaTest::waitForDialog();
        ASSERT_NE(nullptr, first);
        typeNameAsWav(first);
        // The window list excludes the first dialog, so this waits for the dialog reopened after
        // "No".
        const HWND again = UiaTest::waitForDialog({first});  // asked again after "No"
        ASSERT_NE(nullptr, again);
        UiaTest::pressButton(again, IDCANCEL);
    }));
    // The question names the file with the extension that will be added, not the name as typed.
    EXPECT_EQ(std::vector<std::string>{"name.wav already exists.\nDo you want to replace it?"}, questions);
    EXPECT_EQ(L"", dialog.path());

    answer = VM::GP::MessageBoxAnswer::Yes;
    EXPECT_TRUE(runAnswered(dialog, FileDialog::kSave, [&] {
        const HWND window = UiaTest::waitForDialog();
        ASSERT_NE(nullptr, window);
        typeNameAsWav(window);
    }));
    EXPECT_EQ(2u, questions.size());
    EXPECT_EQ(existing, dialog.path());
    EXPECT_EQ(type(kWav), dialog.chosenType());
}

// Here the first filter has the default extension wav, so the system dialog raises its own replace
// question. Our handler is never called, and after No and cancel the file keeps its content.
TEST_F(FileDialogRun, SaveWithDefaultExtensionIsAskedByTheDialogItself) {
    m_folder.write("name.wav", "keep");
    int ourQuestions = 0;
    VM::GP::setMessageBoxHandler([&](const std::string&, VM::GP::MessageBoxButtons, VM::GP::MessageBoxAnswer,
                                     VM::GP::MessageBoxIcon, const char*) {
        ++ourQuestions;
        return VM::GP::MessageBoxAnswer::Yes;
    });
    FileDialog dialog;
    dialog.setAllowedGroups({type(kWav)->group});
    bool dialogAsked = false;
    EXPECT_FALSE(runAnswered(dialog, FileDialog::kSave, [&] {
        const HWND window = UiaTest::waitForDialog();
        ASSERT_NE(nullptr, window);
        ASSERT_TRUE(UiaTest::setFileName(window, m_folder.file("name")));
        UiaTest::pressButton(window, IDOK);
        // The window list excludes the dialog itself, so the window found is the system's
        // question.
        const HWND question = UiaTest::waitForDialog({window});
        dialogAsked = question != nullptr;
        if (question != nullptr)
            UiaTest::pressButton(question, IDNO);
        UiaTest::pressButton(window, IDCANCEL);
    }));
    EXPECT_TRUE(dialogAsked);
    EXPECT_EQ(0, ourQuestions);
    EXPECT_EQ("keep", m_folder.read("name.wav"));
}

TEST_F(FileDialogRun, FolderStartsAtTheInitialPathWithoutItsBackslash) {
    // Right under the drive: Wine's folder tree does not always open deeper
    // paths all the way before it answers.
    const std::filesystem::path folder = L"C:\\uia-folder-" + std::to_wstring(GetCurrentProcessId());
    std::filesystem::create_directory(folder);
    FileDialog dialog;
    // The initial path ends in a backslash, while the expected answer below does not.
    dialog.setInitialPath(folder.wstring() + L"\\");
    EXPECT_TRUE(runAnswered(dialog, FileDialog::kChooseFolder, [&] {
        const HWND window = UiaTest::waitForDialog();
        ASSERT_NE(nullptr, window);
        EXPECT_TRUE(UiaTest::waitForText(GetDlgItem(window, 14149), folder.filename().wstring()));
        UiaTest::pressButton(window, IDOK);
    }));
    EXPECT_EQ(folder.wstring(), dialog.path());
    // The folder is removed before the second run, which reuses the same dialog: cancelling must
    // clear the path left by the first run.
    std::filesystem::remove(folder);

    EXPECT_FALSE(runAnswered(dialog, FileDialog::kChooseFolder, [] {
        const HWND window = UiaTest::waitForDialog();
        ASSERT_NE(nullptr, window);
        UiaTest::pressButton(window, IDCANCEL);
    }));
    EXPECT_EQ(L"", dialog.path());
}

// The second case's file name alone is 264 characters, more than MAX_PATH's 260, so the name field
// is expected to stay empty. The first case shows the file's name.
TEST_F(FileDialogRun, InitialPathFillsTheNameUnlessItIsTooLong) {
    const std::wstring take = m_folder.write("take.wav", "RIFF");
    const struct {
        const char* name;
        std::wstring initialPath;
        bool nameShown;
    } cases[] = {
        {"a path of a file", take, true},
        {"260 characters or more", m_folder.path().wstring() + L"\\" + std::wstring(260, L'x') + L".wav", false},
    };
    for (const auto& c : cases) {
        FileDialog dialog;
        dialog.setAllowedGroups({group(kAudioGroup)});
        dialog.setInitialPath(c.initialPath);
        std::wstring shownName;
        EXPECT_FALSE(runAnswered(dialog, FileDialog::kOpen, [&] {
            const HWND window = UiaTest::waitForDialog();
            ASSERT_NE(nullptr, window);
            shownName = UiaTest::fileName(window);
            UiaTest::pressButton(window, IDCANCEL);
        }));
        // Both checks together require the name field to hold take.wav in the first case and to be
        // empty in the second.
        EXPECT_EQ(c.nameShown, shownName.find(L"take.wav") != std::wstring::npos) << c.name;
        EXPECT_EQ(c.nameShown, !shownName.empty()) << c.name;
    }
}

class OwnedFileDialog : public WindowTest::WindowFixture {
protected:
    // The window fixture is set up first and torn down last, the reverse order of the file types
    // and OLE.
    void SetUp() override {
        WindowTest::WindowFixture::SetUp();
        ASSERT_TRUE(FileTypes::init());
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    }
    void TearDown() override {
        OleUninitialize();
        FileTypes::exit();
        WindowTest::WindowFixture::TearDown();
    }
};

TEST_F(OwnedFileDialog, DialogBelongsToTheOwnerWindow) {
    WindowTest::RecordingWindow* owner = createWindow(300, 200);
    // Both save and folder kinds must own their dialog. The user thread reads the dialog's
    // GW_OWNER before cancelling.
    for (std::int32_t kind : {FileDialog::kSave, FileDialog::kChooseFolder}) {
        HWND dialogOwner = nullptr;
        std::thread user([&] {
            const HWND window = UiaTest::waitForDialog();
            ASSERT_NE(nullptr, window);
            dialogOwner = GetWindow(window, GW_OWNER);
            UiaTest::pressButton(window, IDCANCEL);
        });
        FileDialog dialog;
        EXPECT_FALSE(dialog.run(kind, owner));
        user.join();
        // The owner is passed as a window object, and the dialog's owner must be that window's
        // handle.
        EXPECT_EQ(owner->hwnd(), dialogOwner) << kind;
    }
}

}  // namespace
