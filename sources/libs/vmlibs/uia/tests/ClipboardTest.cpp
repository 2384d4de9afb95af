/*
 * Tests the clipboard through the library and through raw Win32 calls, both within this process
 * and with a second copy of this program as the other side. The child runs a disabled test that
 * reads an environment variable to choose its content, puts it on the clipboard and exits. The
 * parent then reads what was left behind. The fixture initialises OLE per test and empties the
 * clipboard afterwards.
 */
#include "vm/uia/Clipboard.h"
#include "vm/uia/DataObjectHolder.h"
#include "vm/uia/FileListClipBoardFormat.h"
#include "vm/uia/InternalClipBoardFormat.h"
#include "vm/uia/TextClipBoardFormat.h"

#include "ChildProcess.h"
#include "ClipboardBlocks.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using UiaTest::Bytes;
using UiaTest::dropFilesHeader;
using UiaTest::wide;
using UiaTest::operator+;
using Paths = std::vector<std::wstring>;

// The same name is read with getenv in the child test.
constexpr const wchar_t* kContentVariable = L"Q7_CLIPBOARD_CONTENT";
// This test is disabled, so it only runs when runTestInChildProcess selects it explicitly.
const wchar_t* const kWriterTest = L"ClipboardWriterProcess.DISABLED_PutsTheNamedContent";

// File lists that another program may put on the clipboard.
struct ForeignFileList {
    const char* name;
    Bytes block;
    bool readable;
    Paths paths;
};

// Both the child that writes these blocks and the parent that checks them use this one static
// list, so they agree on every byte.
const std::vector<ForeignFileList>& foreignFileLists() {
    static const Bytes nul{0, 0};
    static const std::vector<ForeignFileList> cases = {
        {"no-final-empty-name",
         dropFilesHeader(20) + wide(L"C:\\one") + nul + wide(L"C:\\two") + nul,
         true,
         {L"C:\\one", L"C:\\two"}},
        {"last-name-unterminated", dropFilesHeader(20) + wide(L"C:\\one") + nul + wide(L"C:\\tw"), true, {L"C:\\one"}},
        {"names-beyond-the-block", dropFilesHeader(4096) + wide(L"C:\\one") + nul + nul, false, {}},
    };
    return cases;
}

// Once SetClipboardData succeeds, the system owns the block, so it is freed only when opening the
// clipboard or setting the data fails. EmptyClipboard drops all earlier formats.
bool putRawBlock(UINT formatId, const Bytes& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (block == nullptr)
        return false;
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    if (!OpenClipboard(nullptr)) {
        GlobalFree(block);
        return false;
    }
    EmptyClipboard();
    const bool put = SetClipboardData(formatId, block) != nullptr;
    CloseClipboard();
    if (!put)
        GlobalFree(block);
    return put;
}

// Returns an empty vector when the clipboard cannot be opened or the format is absent.
Bytes rawClipboardBlock(UINT formatId) {
    Bytes bytes;
    if (!OpenClipboard(nullptr))
        return bytes;
    if (HANDLE block = GetClipboardData(formatId)) {
        const auto* data = static_cast<const std::uint8_t*>(GlobalLock(block));
        if (data != nullptr) {
            bytes.assign(data, data + GlobalSize(block));
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    return bytes;
}

class Clipboard : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
    void TearDown() override {
        // Emptying the clipboard here stops one test's content from reaching the next.
        OleSetClipboard(nullptr);
        OleUninitialize();
    }
};

// The other program: puts what the variable names on the clipboard and leaves
// it there after it ends, as any program that copies and quits does.
TEST(ClipboardWriterProcess, DISABLED_PutsTheNamedContent) {
    const char* content = std::getenv("Q7_CLIPBOARD_CONTENT");
    ASSERT_NE(nullptr, content);
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    if (std::string(content) == "text-and-files") {
        VM::UIA::TextClipBoardFormat text;
        text.setText("from \xC3\xA9lsewhere");
        VM::UIA::FileListClipBoardFormat files;
        files.setPaths({L"C:\\users\\a.wav", L"D:\\b"});
        // The text is put in when the data object is made. The file list is added with SetData,
        // whose TRUE hands the block to the object.
        const auto holder = VM::UIA::makeDataObject(text);
        {
            VM::UIA::ClipBoardFormat::Block block = nullptr;
            ASSERT_TRUE(files.write(block));
            FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
            STGMEDIUM medium{};
            medium.tymed = TYMED_HGLOBAL;
            medium.hGlobal = static_cast<HGLOBAL>(block);
            ASSERT_EQ(S_OK, holder->object()->SetData(&format, &medium, TRUE));
        }
        ASSERT_EQ(S_OK, OleSetClipboard(holder->object()));
        // Flushing renders the data onto the clipboard, so it stays there after this process
        // exits.
        ASSERT_EQ(S_OK, OleFlushClipboard());
    } else if (std::string(content) == "internal") {
        int payload = 0;
        VM::UIA::setClipboard(VM::UIA::InternalClipBoardFormat(&payload, nullptr));
        ASSERT_EQ(S_OK, OleFlushClipboard());
    } else {
        bool found = false;
        for (const ForeignFileList& c : foreignFileLists()) {
            if (c.name == std::string(content)) {
                found = true;
                ASSERT_TRUE(putRawBlock(CF_HDROP, c.block));
            }
        }
        // An unknown content name fails the child, and the parent sees that as a nonzero exit
        // code.
        ASSERT_TRUE(found) << content;
    }
    OleUninitialize();
}

// Three characters give 6 bytes of UTF-16 plus a 2-byte terminator.
TEST_F(Clipboard, ThreeCharactersPutEightBytesOfUnicodeText) {
    VM::UIA::TextClipBoardFormat text;
    text.setText("abc");
    VM::UIA::setClipboard(text);
    EXPECT_EQ(wide(L"abc") + Bytes(2, 0), rawClipboardBlock(CF_UNICODETEXT));
}

// Each setClipboard replaces everything on the clipboard. After the file list is set, the text can
// no longer be read.
TEST_F(Clipboard, EachFormatRoundTripsWithinTheProcess) {
    VM::UIA::TextClipBoardFormat text;
    text.setText("\xE2\x99\xAA tune");
    VM::UIA::setClipboard(text);
    VM::UIA::TextClipBoardFormat textRead;
    ASSERT_TRUE(VM::UIA::readClipboard(textRead));
    EXPECT_EQ("\xE2\x99\xAA tune", textRead.text());
    VM::UIA::FileListClipBoardFormat notThere;
    EXPECT_FALSE(VM::UIA::readClipboard(notThere));

    VM::UIA::FileListClipBoardFormat files;
    files.setPaths({L"C:\\music\\set.wav", L"E:\\\x00E9t\x00E9"});
    VM::UIA::setClipboard(files);
    VM::UIA::FileListClipBoardFormat filesRead;
    ASSERT_TRUE(VM::UIA::readClipboard(filesRead));
    EXPECT_EQ(files.paths(), filesRead.paths());
    EXPECT_FALSE(VM::UIA::readClipboard(textRead));

    int payload = 0;
    // The address is only compared, never dereferenced.
    auto* window = reinterpret_cast<VM::UIA::WindowBase*>(&payload + 1);
    VM::UIA::setClipboard(VM::UIA::InternalClipBoardFormat(&payload, window));
    VM::UIA::InternalClipBoardFormat internalRead;
    ASSERT_TRUE(VM::UIA::readClipboard(internalRead));
    EXPECT_EQ(&payload, internalRead.payload());
    EXPECT_EQ(window, internalRead.sourceWindow());
}

TEST_F(Clipboard, InternalBlockShorterThanItsTwoWordsIsNotRead) {
    // 15 bytes is one short of the payload and window words, so the read fails and the payload is
    // left unchanged.
    ASSERT_TRUE(putRawBlock(VM::UIA::internalClipboardFormatId(), Bytes(15, 0x5A)));
    int payload = 0;
    VM::UIA::InternalClipBoardFormat format(&payload, nullptr);
    EXPECT_FALSE(VM::UIA::readClipboard(format));
    EXPECT_EQ(&payload, format.payload());
}

TEST_F(Clipboard, ReadsWhatAnotherProgramPutThere) {
    // An exit code of 0 means every assertion in the child passed, so its content really is on the
    // clipboard.
    ASSERT_TRUE(UiaTest::runTestInChildProcess(kWriterTest, kContentVariable, L"text-and-files").exitedWith(0));
    VM::UIA::TextClipBoardFormat text;
    ASSERT_TRUE(VM::UIA::readClipboard(text));
    EXPECT_EQ("from \xC3\xA9lsewhere", text.text());
    VM::UIA::FileListClipBoardFormat files;
    ASSERT_TRUE(VM::UIA::readClipboard(files));
    EXPECT_EQ((Paths{L"C:\\users\\a.wav", L"D:\\b"}), files.paths());
}

// The internal format name carries a per-process UUID, so the child's block sits under another
// format id and the payload stays null.
TEST_F(Clipboard, AnotherProgramsInternalDataIsNotOurs) {
    ASSERT_TRUE(UiaTest::runTestInChildProcess(kWriterTest, kContentVariable, L"internal").exitedWith(0));
    VM::UIA::InternalClipBoardFormat format;
    EXPECT_FALSE(VM::UIA::readClipboard(format));
    EXPECT_EQ(nullptr, format.payload());
}

TEST_F(Clipboard, MalformedFileListsFromAnotherProgramAreReadWithinTheirBlock) {
    for (const ForeignFileList& c : foreignFileLists()) {
        const std::wstring name(c.name, c.name + std::strlen(c.name));
        ASSERT_TRUE(UiaTest::runTestInChildProcess(kWriterTest, kContentVariable, name).exitedWith(0)) << c.name;
        // Comparing the raw block first shows that the child's malformed bytes arrived unchanged
        // before the library reads them.
        ASSERT_EQ(c.block, rawClipboardBlock(CF_HDROP)) << c.name;  // the block arrived as it was made
        VM::UIA::FileListClipBoardFormat files;
        // The earlier path is replaced in every case, and none remain when the block is
        // unreadable.
        files.setPaths({L"previous"});
        EXPECT_EQ(c.readable, VM::UIA::readClipboard(files)) << c.name;
        EXPECT_EQ(c.paths, files.paths()) << c.name;
    }
}

}  // namespace
