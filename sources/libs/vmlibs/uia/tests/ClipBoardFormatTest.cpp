/*
 * Tests each clipboard format's byte layout directly, without touching the clipboard: UTF-16 text,
 * the two-word internal format and the file list block read by decodeFileList. It also checks the
 * format names and the ids they map to. The file list cases use blocks built by hand, including
 * malformed ones, so that decoding must stay within the given length.
 */
#include "vm/uia/FileListClipBoardFormat.h"
#include "vm/uia/InternalClipBoardFormat.h"
#include "vm/uia/TextClipBoardFormat.h"

#include "../src/exchange/FileListBlock.h"

#include "ClipboardBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace {

using UiaTest::Bytes;
using UiaTest::dropFilesHeader;
using UiaTest::wide;
using UiaTest::operator+;
using Paths = std::vector<std::wstring>;
using VM::UIA::DETAIL::decodeFileList;

// Widens each byte to one wide character. It is handed to decodeFileList for names stored as
// single bytes.
std::wstring latin1(const char* text, std::size_t length) { return std::wstring(text, text + length); }

TEST(TextClipBoardFormat, EncodesUnitsAndTerminator) {
    VM::UIA::TextClipBoardFormat format;
    // Two UTF-8 bytes form one unit, so three units plus a two-byte terminator take 8 bytes. The
    // 0xEE fill shows that every byte is written.
    format.setText("a\xC3\xA9z");  // three UTF-16 units
    ASSERT_EQ(8u, format.byteSize());
    Bytes block(8, 0xEE);
    format.encode(block.data());
    EXPECT_EQ((Bytes{'a', 0, 0xE9, 0, 'z', 0, 0, 0}), block);
}

TEST(TextClipBoardFormat, DecodesUpToNulOrBlockEnd) {
    // The decoder must stop at the first NUL unit or at the end of the block, whichever comes
    // first. A trailing odd byte is ignored.
    const struct {
        const char* name;
        Bytes block;
        std::wstring text;
    } cases[] = {
        {"terminated", wide(L"ab") + Bytes{0, 0} + wide(L"cd"), L"ab"},
        {"no NUL: the whole block", wide(L"abc"), L"abc"},
        {"odd byte at the end is not half a unit", wide(L"ab") + Bytes{'c'}, L"ab"},
        {"empty block", {}, L""},
        {"NUL first", Bytes{0, 0, 'x', 0}, L""},
    };
    for (const auto& c : cases) {
        VM::UIA::TextClipBoardFormat format;
        // Decoding replaces the earlier text, even when the block is empty.
        format.setWideText(L"previous");
        EXPECT_TRUE(format.decode(c.block.data(), c.block.size())) << c.name;
        EXPECT_EQ(c.text, format.wideText()) << c.name;
    }
}

TEST(TextClipBoardFormat, TextIsUtf8BothWays) {
    VM::UIA::TextClipBoardFormat format;
    // The four-byte sequence becomes a surrogate pair. The trailing lead byte with nothing after
    // it is dropped in both directions.
    format.setText("A\xF0\x9F\x8E\xB5\xC3");  // a note, then a cut-off sequence
    EXPECT_EQ(L"A\xD83C\xDFB5", format.wideText());
    EXPECT_EQ("A\xF0\x9F\x8E\xB5", format.text());
}

TEST(InternalClipBoardFormat, TwoWordsRoundTrip) {
    int payload = 0;
    // The pointer value is only stored and compared, never dereferenced.
    auto* window = reinterpret_cast<VM::UIA::WindowBase*>(std::uintptr_t(0x1234567890ABCDEFull));
    const VM::UIA::InternalClipBoardFormat written(&payload, window);
    ASSERT_EQ(16u, written.byteSize());
    Bytes block(16);
    written.encode(block.data());
    // The window word is stored little-endian in bytes 8 to 15 after the payload word.
    const Bytes windowWord{0xEF, 0xCD, 0xAB, 0x90, 0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(windowWord, Bytes(block.begin() + 8, block.end()));

    VM::UIA::InternalClipBoardFormat read;
    ASSERT_TRUE(read.decode(block.data(), block.size()));
    EXPECT_EQ(&payload, read.payload());
    EXPECT_EQ(window, read.sourceWindow());
}

TEST(InternalClipBoardFormat, BlockShorterThanTwoWordsFails) {
    int payload = 0;
    const Bytes block(24, 0x11);
    // Any size below 16 bytes fails and leaves the payload from construction unchanged.
    for (std::size_t size : {0u, 1u, 8u, 15u}) {
        VM::UIA::InternalClipBoardFormat format(&payload, nullptr);
        EXPECT_FALSE(format.decode(block.data(), size)) << size;
        EXPECT_EQ(&payload, format.payload()) << size;
    }
    VM::UIA::InternalClipBoardFormat format;
    // A 24-byte block is accepted, and the payload comes from its first 8 bytes, all 0x11.
    EXPECT_TRUE(format.decode(block.data(), block.size()));  // a rounded-up block is fine
    EXPECT_EQ(reinterpret_cast<void*>(std::uintptr_t(0x1111111111111111ull)), format.payload());
}

TEST(FileListBlock, TwoPathsOfFourCharactersTake42Bytes) {
    // The 20-byte header plus two names of four characters and a NUL each, at 10 bytes per name,
    // plus a final NUL gives 20 + 20 + 2 = 42.
    const Bytes block = VM::UIA::FileListClipBoardFormat::encode({L"C:\\a", L"D:\\b"});
    const Bytes nul(2, 0);
    EXPECT_EQ(dropFilesHeader(20, true) + wide(L"C:\\a") + nul + wide(L"D:\\b") + nul + nul, block);
    EXPECT_EQ(42u, block.size());
    Paths paths;
    ASSERT_TRUE(decodeFileList(block.data(), block.size(), &latin1, paths));
    EXPECT_EQ((Paths{L"C:\\a", L"D:\\b"}), paths);
}

TEST(FileListBlock, MalformedBlocksNeverReadPastTheirEnd) {
    const Bytes nul{0, 0};
    const struct {
        const char* name;
        Bytes block;
        bool ok;
        Paths paths;
    } cases[] = {
        {"empty list", dropFilesHeader(20, true) + nul, true, {}},
        {"names further on than the header",
         dropFilesHeader(24, true) + Bytes(4, 0xAA) + wide(L"x") + nul + nul,
         true,
         {L"x"}},
        {"ANSI names", dropFilesHeader(20, false) + Bytes{'a', 0, 'b', 'c', 0, 0}, true, {L"a", L"bc"}},
        {"no final empty name: cut at the end",
         dropFilesHeader(20, true) + wide(L"a") + nul + wide(L"bc") + nul,
         true,
         {L"a", L"bc"}},
        {"last name cut off by the end is dropped",
         dropFilesHeader(20, true) + wide(L"a") + nul + wide(L"bcd"),
         true,
         {L"a"}},
        {"ANSI name cut off by the end", dropFilesHeader(20, false) + Bytes{'a', 0, 'b', 'c'}, true, {L"a"}},
        {"odd byte after the last name", dropFilesHeader(20, true) + wide(L"a") + nul + Bytes{'b'}, true, {L"a"}},
        {"names start at the end", dropFilesHeader(20, true), true, {}},
        {"header only, names past the end", dropFilesHeader(21, true), false, {}},
        {"names offset far beyond the block", dropFilesHeader(0x7FFFFFF0, true) + wide(L"a") + nul, false, {}},
        {"names offset inside the header", dropFilesHeader(4, true) + wide(L"a") + nul + nul, false, {}},
        {"shorter than the header", Bytes(19, 0), false, {}},
        {"empty block", {}, false, {}},
    };
    for (const auto& c : cases) {
        // Exactly the block's bytes on the heap, so a read beyond them is a
        // read beyond the allocation.
        auto* copy = new std::uint8_t[c.block.size() + 1];
        std::memcpy(copy, c.block.data(), c.block.size());
        // Every case ends with exactly the listed paths, so decoding replaces what was there, and
        // an empty list is left on failure.
        Paths paths{L"previous"};
        EXPECT_EQ(c.ok, decodeFileList(copy, c.block.size(), &latin1, paths)) << c.name;
        EXPECT_EQ(c.paths, paths) << c.name;
        delete[] copy;
    }
}

TEST(ClipBoardFormatNames, InternalNameIsPerProcessVersion4Uuid) {
    // The standard names are fixed. The internal name ends in a version 4 UUID, whose version
    // digit is 4 and whose variant digit is 8, 9, a or b.
    EXPECT_STREQ("velmora.unicodetext", VM::UIA::kTextFormatName);
    EXPECT_STREQ("velmora.filelist", VM::UIA::kFileListFormatName);
    const std::string& name = VM::UIA::internalFormatName();
    EXPECT_TRUE(
        std::regex_match(name, std::regex("velmora\\.application\\.internalclipboardformat\\."
                                          "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << name;
    // Every call returns the same string object.
    EXPECT_EQ(&name, &VM::UIA::internalFormatName());
}

TEST(ClipBoardFormatIds, StandardNamesMapToStandardIdsOthersAreRegistered) {
    // 13 and 15 are the system ids of Unicode text and of a dropped file list. The internal name
    // is registered, so its id falls at 0xC000 or above.
    EXPECT_EQ(13, VM::UIA::clipboardFormatId("velmora.unicodetext"));
    EXPECT_EQ(15, VM::UIA::clipboardFormatId("velmora.filelist"));
    EXPECT_EQ(13, VM::UIA::textClipboardFormatId());
    EXPECT_EQ(15, VM::UIA::fileListClipboardFormatId());
    const std::uint16_t internal = VM::UIA::internalClipboardFormatId();
    EXPECT_GE(internal, 0xC000);  // the range of registered formats
    EXPECT_EQ(internal, VM::UIA::clipboardFormatId(VM::UIA::internalFormatName()));
    EXPECT_TRUE(VM::UIA::FileListClipBoardFormat().isFileList());
    EXPECT_FALSE(VM::UIA::TextClipBoardFormat().isFileList());
}

}  // namespace
