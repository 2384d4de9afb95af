// Reading sheets from streams and files, byte-order marks, constants and
// imports.

#include "StyleTestSupport.h"
#include "TempFolder.h"

#include "vm/gp/MemoryStorage.h"
#include "vm/gp/Stream.h"
#include "vm/gp/Text.h"
#include "vm/uia/InputBudget.h"
#include "vm/uia/InputMeter.h"
#include "vm/vwl/ManagerContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace VM::VWL {
namespace {

using GP::Testing::TempFolder;
using Testing::DiagnosticsRecorder;
using Testing::renderRules;

// One input for ByteOrderMarksDecideWhetherASheetIsRead: the raw bytes, whether parseStream
// succeeds, the encoding the parser reports, the diagnostics in order, and the rules as
// renderRules writes them.
struct StreamCase {
    std::string bytes;
    bool parsed;
    std::int32_t encoding;
    std::vector<std::string> errors;
    const char* rules;
};

TEST(StyleParserTest, ByteOrderMarksDecideWhetherASheetIsRead) {
    const StreamCase cases[] = {
        {"A{a:1}", true, 0, {}, "A { a=i1/0 }"},
        {"\xEF\xBB\xBF"
         "A{a:1}",
         true,
         1,
         {},
         "A { a=i1/0 }"},
        {"\xEF\xBB\xBF", true, 0, {Testing::parseError(1, "Expecting statement, whitespace or eoi")}, ""},
        {std::string("\xFF\xFE"
                     "A\0{\0",
                     6),
         false,
         3,
         {"Stylesheet error: :0 - Unsupported buffer encoding"},
         ""},
        {std::string("\xFE\xFF\0A\0{", 6), false, 2, {"Stylesheet error: :0 - Unsupported buffer encoding"}, ""},
        {std::string("\xFF\xFE\0\0A\0\0\0", 8), false, 5, {"Stylesheet error: :0 - Unsupported buffer encoding"}, ""},
        {std::string("\0\0\xFE\xFF\0\0\0A", 8), false, 4, {"Stylesheet error: :0 - Unsupported buffer encoding"}, ""},
        {"", true, 0, {}, ""},
    };
    // Each case gets its own recorder, storage, stream and parser, so no diagnostics or rules leak
    // from one case into the next.
    for (const StreamCase& c : cases) {
        DiagnosticsRecorder diagnostics;
        GP::MemoryStorage storage;
        // The storage is attached to the case's own bytes, so those bytes must outlive the stream
        // built on it.
        ASSERT_TRUE(storage.attach(c.bytes.data(), static_cast<std::int64_t>(c.bytes.size())));
        GP::Stream stream(&storage);
        StyleParser2 parser;
        EXPECT_EQ(c.parsed, parser.parseStream(stream, "memory")) << c.bytes;
        EXPECT_EQ(c.encoding, parser.encoding()) << c.bytes;
        EXPECT_EQ(c.errors, diagnostics.messages()) << c.bytes;
        EXPECT_EQ(c.rules, renderRules(parser.rules())) << c.bytes;
    }
}

// Each thread has the grammar to itself: sheets read on several threads at once
// give the rules and errors they give on one.
TEST(StyleParserTest, SheetsReadOnSeveralThreadsAtOnceReadAsOnOne) {
    // The four sheets mix good rules, constants, an unclosed brace, an unknown constant, a bad
    // rgb() and a repeated define. Errors must match as well as rules.
    const char* const sheets[] = {
        "A { a: 1 }\nB::C { b: #102030; c: url(\"x.png\") }\n",
        "@define $k 4px;\nA[x=y]:over { a: $k }\n",
        "A { a: 1 \nB { b: 2 }\nC { c: $none }\n",
        "A[x~y] { a: 1 }\nC { c: rgb(1, 2) }\n@define $k 1;\n@define $k 2;\n",
    };
    constexpr std::size_t kSheets = sizeof sheets / sizeof sheets[0];
    // Long enough that the threads' parses overlap.
    const auto read = [](const char* text) {
        std::string sheet;
        for (int copy = 0; copy < 50; ++copy)
            sheet += text;
        StyleParser2 parser;
        std::string outcome = parser.processString(sheet.c_str()) ? "parsed\n" : "not parsed\n";
        outcome += renderRules(parser.rules());
        for (const auto& [file, lines] : parser.errors())
            for (const auto& [line, message] : lines)
                outcome += "\n" + file + ":" + std::to_string(line) + " " + message;
        return outcome;
    };
    // The expected outcomes are computed on this thread before any other thread starts, as the
    // single-threaded reference.
    std::vector<std::string> expected;
    for (const char* sheet : sheets)
        expected.push_back(read(sheet));

    constexpr std::size_t kThreads = 4;
    constexpr std::size_t kRounds = 40;
    std::vector<std::vector<std::string>> outcomes(kThreads);
    // waiting acts as a start barrier. Each thread decrements it, then yields until it reaches 0,
    // so all four threads begin parsing together.
    std::atomic<std::size_t> waiting{kThreads};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (--waiting; waiting > 0;)
                std::this_thread::yield();
            // Thread t reads sheet (t + round) % 4, so in any round the four threads read four
            // different sheets.
            for (std::size_t round = 0; round < kRounds; ++round)
                outcomes[t].push_back(read(sheets[(t + round) % kSheets]));
        });
    for (std::thread& thread : threads)
        thread.join();
    // Every outcome must equal the single-threaded result for the same sheet.
    for (std::size_t t = 0; t < kThreads; ++t)
        for (std::size_t round = 0; round < kRounds; ++round)
            EXPECT_EQ(expected[(t + round) % kSheets], outcomes[t][round]) << "thread " << t << ", round " << round;
}

// A storage that claims more bytes than it delivers.
class ShortStorage : public GP::MemoryStorage {
public:
    // Asks the underlying storage for half of each requested length. For the 22-byte text this
    // leaves the parser short, and the message reports 11 of 22.
    std::size_t read(void* destination, std::size_t length) override {
        return GP::MemoryStorage::read(destination, length / 2);
    }
};

TEST(StyleParserTest, AShortReadIsReportedAndFailsTheParse) {
    const std::string bytes = "A { a: 1 }\nB { b: 2 }\n";
    ShortStorage storage;
    ASSERT_TRUE(storage.attach(bytes.data(), static_cast<std::int64_t>(bytes.size())));
    GP::Stream stream(&storage);
    DiagnosticsRecorder diagnostics;
    StyleParser2 parser;
    // The short read fails the parse with one diagnostic and keeps no rules, not even those in the
    // bytes that did arrive.
    EXPECT_FALSE(parser.parseStream(stream, "short"));
    EXPECT_EQ(std::vector<std::string>{"Stylesheet error: :0 - Stylesheet could not be read: 11 of 22 bytes"},
              diagnostics.messages());
    EXPECT_TRUE(parser.rules().empty());
}

TEST(StyleParserTest, AStreamWithoutStorageFails) {
    // A default-constructed stream has no storage attached.
    GP::Stream stream;
    StyleParser2 parser;
    EXPECT_FALSE(parser.parseStream(stream, "none"));
}

TEST(StyleParserTest, ValuesReadAsBooleans) {
    using V = StyleParser2::tPropertyValue;
    // Booleans come from three places. A bool value counts as itself. A unitless integer counts as
    // true when nonzero. The words yes/true and no/false count as expected. A pixel integer, an
    // unknown word, a URL or a float gives no boolean.
    const struct {
        V value;
        std::optional<bool> expected;
    } cases[] = {
        {{true, Property::UnitBool}, true},
        {{std::int32_t{2}, Property::UnitNone}, true},
        {{std::int32_t{0}, Property::UnitNone}, false},
        {{std::int32_t{2}, Property::UnitPixels}, std::nullopt},
        {{StyleText("yes"), Property::UnitWord}, true},
        {{StyleText("true"), Property::UnitWord}, true},
        {{StyleText("no"), Property::UnitWord}, false},
        {{StyleText("false"), Property::UnitWord}, false},
        {{StyleText("maybe"), Property::UnitWord}, std::nullopt},
        {{StyleText("yes"), Property::UnitURL}, std::nullopt},
        {{1.0f, Property::UnitNone}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.value.asBool()) << Testing::renderValue(c.value);
    // isNo holds only for the word unit, not for the same text as a URL.
    EXPECT_TRUE((V{StyleText("no"), Property::UnitWord}.isNo()));
    EXPECT_FALSE((V{StyleText("no"), Property::UnitURL}.isNo()));
}

// Imported texts are named by their resolved names, written with slashes.
std::string slashed(std::string path) {
    // Turns every backslash into a slash, matching how the parser names imported texts.
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The full line a diagnostic shows for a parse error: the file and line, then the parser's own
// message, which repeats the line.
std::string importError(const std::string& file, int line, const std::string& message) {
    return "Stylesheet error: " + file + ":" + std::to_string(line) + " - PARSER ERROR at line " +
           std::to_string(line) + ": " + message;
}

// Imports beside the importing file, when the parser has no resource container.
class StyleImportTest : public ::testing::Test {
protected:
    // pathOf gives the native-separator path, in UTF-8, of a name in the temporary folder, as the
    // top-level file is reported. parse opens a name in that folder as the top file.
    std::string pathOf(const std::string& name) {
        return GP::utf16ToUtf8((m_folder.path() / std::filesystem::path(name).make_preferred()).wstring());
    }
    bool parse(const std::string& name) { return m_parser.parseFile((m_folder.path() / name).wstring()); }

    // The parser has no resource container, so its imports are resolved beside the importing file.
    // The recorder catches every diagnostic of the test.
    TempFolder m_folder;
    DiagnosticsRecorder m_diagnostics;
    StyleParser2 m_parser;
};

TEST_F(StyleImportTest, ImportedRulesStandWhereTheImportIsAndConstantsCarryOn) {
    // main imports sub/b.txt, which imports c.txt from beside itself, that is sub/c.txt. C's rule
    // comes first, then B's, then the rest of main. $fromC, defined in c.txt, is visible in both
    // b.txt and main after the import.
    m_folder.write("main.txt", "A { a: 1 }\n@import url(\"sub/b.txt\");\nM { m: $fromC }\n");
    m_folder.write("sub/b.txt", "@import url('c.txt');\nB { b: $fromC }\n");
    m_folder.write("sub/c.txt", "@define $fromC 3;\nC { c: 1 }\n");
    ASSERT_TRUE(parse("main.txt"));
    EXPECT_EQ("A { a=i1/0 } | C { c=i1/0 } | B { b=i3/0 } | M { m=i3/0 }", renderRules(m_parser.rules()));
    EXPECT_TRUE(m_diagnostics.messages().empty());
    EXPECT_EQ("c.txt", m_parser.rules()[1].selectors[0].source.str());
    EXPECT_EQ("main.txt", m_parser.rules()[0].selectors[0].source.str());
}

TEST_F(StyleImportTest, AnImportCycleIsCutAtTheSecondImportOfAName) {
    // Trace of the expected result. t imports b, giving B. b imports t.txt, which is read a second
    // time. Inside that copy, the import of b.txt is the second of that name and is refused,
    // reported against the imported t.txt. That copy's T follows, then main's T.
    m_folder.write("t.txt", "@import url(\"b.txt\");\nT { t: 1 }\n");
    m_folder.write("b.txt", "B { b: 1 }\n@import url(\"t.txt\");\n");
    ASSERT_TRUE(parse("t.txt"));
    EXPECT_EQ("B { b=i1/0 } | T { t=i1/0 } | T { t=i1/0 }", renderRules(m_parser.rules()));
    EXPECT_EQ(
        std::vector<std::string>{importError(slashed(pathOf("t.txt")), 1, "recursive import of stylesheet b.txt")},
        m_diagnostics.messages());
}

TEST_F(StyleImportTest, ANameImportedTwiceIsReadOnceWhateverItsSlashes) {
    m_folder.write("main.txt", "@import url(\"d/x.txt\");\n@import url(\"d\\x.txt\");\n");
    m_folder.write("d/x.txt", "X { x: 1 }\n");
    ASSERT_TRUE(parse("main.txt"));
    EXPECT_EQ("X { x=i1/0 }", renderRules(m_parser.rules()));
    EXPECT_EQ(std::vector<std::string>{importError(pathOf("main.txt"), 2, "recursive import of stylesheet d\\x.txt")},
              m_diagnostics.messages());
}

TEST_F(StyleImportTest, AMissingImportIsReportedAndTriedAgainLater) {
    // A failed import is not remembered as done. Both imports of gone.txt are tried, and each is
    // reported at its own line.
    m_folder.write("main.txt", "@import url(\"gone.txt\");\nA { a: 1 }\n@import url(\"gone.txt\");\n");
    ASSERT_TRUE(parse("main.txt"));
    EXPECT_EQ("A { a=i1/0 }", renderRules(m_parser.rules()));
    // Resolved beside the importing file, written with slashes.
    std::string gone = pathOf("main.txt");
    std::replace(gone.begin(), gone.end(), '\\', '/');
    gone.replace(gone.size() - 8, 8, "gone.txt");
    EXPECT_EQ((std::vector<std::string>{importError(pathOf("main.txt"), 1, "Failed to import stylesheet " + gone),
                                        importError(pathOf("main.txt"), 3, "Failed to import stylesheet " + gone)}),
              m_diagnostics.messages());
}

// A sheet reads only sheets beside or below itself.
TEST_F(StyleImportTest, RootedNetworkAndClimbingImportsAreRefused) {
    const std::string outside = pathOf("outside.txt");
    m_folder.write("outside.txt", "Outside { o: 1 }\n");
    // The names cover an absolute path, parent steps, a network share in both slash forms, rooted
    // paths, a drive-relative name and a "..." segment. Each gets the same refusal, and the rule
    // after the import is still kept.
    const std::string names[] = {
        outside,        "../outside.txt", "sub/../../outside.txt", "\\\\server\\share\\x.txt", "//server/share/x.txt",
        "/outside.txt", "\\outside.txt",  "C:outside.txt",         "sub/.../outside.txt"};
    for (const std::string& name : names) {
        m_diagnostics.clear();
        StyleParser2 parser;
        // sub/main.txt is rewritten for each name and read by a fresh parser, so each name is
        // judged on its own.
        m_folder.write("sub/main.txt", "@import url(\"" + name + "\");\nA { a: 1 }\n");
        ASSERT_TRUE(parser.parseFile((m_folder.path() / "sub" / "main.txt").wstring()));
        EXPECT_EQ("A { a=i1/0 }", renderRules(parser.rules())) << name;
        EXPECT_EQ(
            std::vector<std::string>{importError(pathOf("sub/main.txt"), 1,
                                                 "Failed to import stylesheet " + name +
                                                     ": only names relative to the importing stylesheet are allowed")},
            m_diagnostics.messages())
            << name;
    }
}

TEST_F(StyleImportTest, ImportsNestAtMostSixteenDeep) {
    // s0 to s19 each import the next. s0 plus 16 nested imports reach s16, whose import of s17 is
    // refused, which leaves rules S0 to S16: 17 in all.
    for (int i = 0; i < 20; ++i)
        m_folder.write("s" + std::to_string(i) + ".txt",
                       "@import url(\"s" + std::to_string(i + 1) + ".txt\");\nS" + std::to_string(i) + " { a: 1 }\n");
    ASSERT_TRUE(parse("s0.txt"));
    EXPECT_EQ(17u, m_parser.rules().size());
    EXPECT_EQ(std::vector<std::string>{importError(slashed(pathOf("s16.txt")), 1,
                                                   "Failed to import stylesheet s17.txt: imports nest too deeply")},
              m_diagnostics.messages());
}

TEST(StyleParserImportTest, WithAContainerImportsComeFromItsResources) {
    DiagnosticsRecorder diagnostics;
    setSkinFolderEnabled(false);
    ManagerContainer container;
    // With a container, imports resolve through its resources: imports-base.txt brings in rules
    // for Bar and Label with no diagnostics.
    StyleParser2 parser(&container);
    std::shared_ptr<GP::Stream> stream =
        container.getResourceStream("imports-base.txt", ManagerContainer::KindStyleSheet, true);
    ASSERT_TRUE(stream);
    ASSERT_TRUE(parser.parseStream(*stream, "imports-base.txt"));
    EXPECT_EQ("Bar { margin=i4/1 } | Label { margin=i4/1 }", renderRules(parser.rules()));
    EXPECT_TRUE(diagnostics.messages().empty());

    StyleParser2 missing(&container);
    EXPECT_TRUE(missing.processString("@import url(\"nothing.txt\");"));
    EXPECT_EQ((std::vector<std::string>{
                  "VWL::ManagerContainer::getStreamFromGPResources - can't load linked resource nothing.txt",
                  Testing::parseError(1, "Failed to import stylesheet nothing.txt")}),
              diagnostics.messages());
}

// Sheets held in memory: the source sees each name resolved against the
// importing sheet, and its rules carry the name the source gives.
TEST(StyleParserImportTest, FromAnImportSourceImportsComeFromItAlone) {
    const std::map<std::string, std::string> sheets = {
        {"sub/b.txt", "@import url('c.txt');\nB { b: $fromC }\n"},
        {"sub/c.txt", "@define $fromC 3;\nC { c: 1 }\n"},
    };
    std::vector<std::string> asked;
    std::vector<std::shared_ptr<GP::MemoryStorage>> storages;
    // The source records each name it is asked for and answers unknown names with an empty
    // tImport. The stream is given the storage's raw pointer, so the storages vector keeps each
    // storage alive past the lambda's return.
    StyleParser2 parser([&](const std::string& resolved) {
        asked.push_back(resolved);
        const auto found = sheets.find(resolved);
        if (found == sheets.end())
            return StyleParser2::tImport{};
        auto storage = std::make_shared<GP::MemoryStorage>();
        storage->attach(found->second.data(), static_cast<std::int64_t>(found->second.size()));
        storages.push_back(storage);
        return StyleParser2::tImport{std::make_shared<GP::Stream>(storage.get()), "memory:" + resolved};
    });
    DiagnosticsRecorder diagnostics;
    EXPECT_TRUE(parser.processString("@import url(\"sub/b.txt\");\n@import url(\"none.txt\");\nA { a: $fromC }"));
    EXPECT_EQ((std::vector<std::string>{"sub/b.txt", "sub/c.txt", "none.txt"}), asked);
    EXPECT_EQ("C { c=i1/0 } | B { b=i3/0 } | A { a=i3/0 }", renderRules(parser.rules()));
    // A rule from an imported sheet carries the name the source gave that sheet, not the name it
    // was asked for.
    EXPECT_EQ("memory:sub/c.txt", parser.rules()[0].selectors[0].source.str());
    EXPECT_EQ(std::vector<std::string>{Testing::parseError(2, "Failed to import stylesheet none.txt")},
              diagnostics.messages());
}

// Sheets held in memory under names that the source folds as the file
// system does; every name the parser asks for is recorded.
class MemorySheets {
public:
    explicit MemorySheets(std::map<std::string, std::string> sheets) : m_sheets(std::move(sheets)) {}
    // The returned function captures this, so the MemorySheets object must outlive any parser that
    // uses it.
    StyleParser2::tImportSource source() {
        return [this](const std::string& resolved) {
            asked.push_back(resolved);
            // Ends a runaway parse (one that fans out) quickly instead of after hours.
            if (asked.size() > 200)
                return StyleParser2::tImport{};
            // The key drops dots, slashes and backslashes and lowercases the rest. For example,
            // "./X.txt" and ".//x.TXT" both become "xtxt".
            std::string key;
            for (char c : resolved)
                if (c != '.' && c != '/' && c != '\\')
                    key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const auto found = m_sheets.find(key);
            if (found == m_sheets.end())
                return StyleParser2::tImport{};
            auto storage = std::make_shared<GP::MemoryStorage>();
            storage->attach(found->second.data(), static_cast<std::int64_t>(found->second.size()));
            m_storages.push_back(storage);
            return StyleParser2::tImport{std::make_shared<GP::Stream>(storage.get()), resolved};
        };
    }
    std::vector<std::string> asked;

private:
    std::map<std::string, std::string> m_sheets;
    std::vector<std::shared_ptr<GP::MemoryStorage>> m_storages;
};

TEST(StyleParserImportTest, ASheetImportingItselfUnderOtherSpellingsIsReadOnce) {
    // Keys without dots and slashes: "xtxt" is X.txt however it is written.
    MemorySheets sheets(
        std::map<std::string, std::string>{{"xtxt", "@import url(\"./X.txt\");\n@import url(\".//x.TXT\");\n"
                                                    "@import url(\".\\X.txt\");\nX { x: 1 }\n"}});
    // The source is asked only for "X.txt". Inside it, the three imports under other spellings are
    // recognised by the parser as the same sheet and refused as recursive, each at its own line,
    // without reaching the source.
    StyleParser2 parser(sheets.source());
    DiagnosticsRecorder diagnostics;
    EXPECT_TRUE(parser.processString("@import url(\"X.txt\");\nA { a: 1 }"));
    EXPECT_EQ((std::vector<std::string>{"X.txt"}), sheets.asked);
    EXPECT_EQ("X { x=i1/0 } | A { a=i1/0 }", renderRules(parser.rules()));
    EXPECT_EQ((std::vector<std::string>{
                  importError("X.txt", 1, "recursive import of stylesheet ./X.txt"),
                  importError("X.txt", 2, "recursive import of stylesheet .//x.TXT"),
                  importError("X.txt", 3, "recursive import of stylesheet .\\X.txt"),
              }),
              diagnostics.messages());
}

TEST(StyleParserImportTest, OneParseMakesAtMostSixtyFourImports) {
    // Seventy one-rule sheets, s0 to s69, keyed without the dot, and a main text that imports each
    // on its own line. Only the first 64 reach the source; each import after that is refused at
    // line i + 1.
    std::map<std::string, std::string> texts;
    std::string main;
    for (int i = 0; i < 70; ++i) {
        texts["s" + std::to_string(i) + "txt"] = "S" + std::to_string(i) + " { a: 1 }\n";
        main += "@import url(\"s" + std::to_string(i) + ".txt\");\n";
    }
    MemorySheets sheets(texts);
    StyleParser2 parser(sheets.source());
    DiagnosticsRecorder diagnostics;
    EXPECT_TRUE(parser.processString(main.c_str()));
    EXPECT_EQ(64u, sheets.asked.size());
    EXPECT_EQ(64u, parser.rules().size());
    std::vector<std::string> expected;
    for (int i = 64; i < 70; ++i)
        expected.push_back(
            Testing::parseError(i + 1, "Failed to import stylesheet s" + std::to_string(i) + ".txt: too many imports"));
    EXPECT_EQ(expected, diagnostics.messages());
}

// What a parse holds is charged to its meter while the parser keeps it, and
// given back, to the byte, when the parser goes. A value named many times is
// charged once.
TEST(StyleParserMeterTest, WhatAParseHoldsIsChargedWhileItIsHeldAndGivenBackAfter) {
    // 100 KiB of one letter.
    const std::string longWord(100 << 10, 'w');
    // One constant holding the long word, followed by count rules naming it. This lets the charge
    // for the value be compared with how often the value is used.
    const auto uses = [&](int count) {
        std::string text = "@define $c " + longWord + ";\n";
        for (int i = 0; i < count; ++i)
            text += "*#u" + std::to_string(i) + " { x: $c }\n";
        return text;
    };
    // Bounds for each sheet. An empty sheet holds nothing. One long value is charged at most 4 KiB
    // over its size. 200 uses stay below one copy plus 1 KiB per rule. 50 bad lines hold at least
    // 16 bytes each and at most 1 KiB each.
    const struct {
        const char* name;
        std::string sheet;
        std::uint64_t atLeast;
        std::uint64_t atMost;
    } rows[] = {
        {"nothing", "", 0, 0},
        {"one long value", "A { x: " + longWord + " }", longWord.size(), longWord.size() + 4096},
        {"a long constant named twice", uses(2), longWord.size(), longWord.size() + 4096},
        {"a long constant named 200 times", uses(200), longWord.size(), longWord.size() + 200 * 1024},
        {"errors",
         [] {
             std::string text;
             for (int i = 0; i < 50; ++i)
                 text += "%\n";
             return text;
         }(),
         50 * 16, 50 * 1024},
    };
    // Each parse gets a fresh meter with the skin budget. whileHeld checks the meter while the
    // parser still exists. The meter is returned after the parser is gone, so the caller can see
    // what was given back.
    const auto parse = [](const std::string& sheet, const std::function<void(const UIA::InputMeter&)>& whileHeld) {
        auto meter =
            std::make_shared<UIA::InputMeter>(UIA::InputBudget::kSkinMemoryBytes, UIA::InputBudget::kSkinWorkUnits);
        DiagnosticsRecorder diagnostics;
        StyleParser2 parser(StyleParser2::tImportSource(), meter);
        parser.processString(sheet.c_str());
        whileHeld(*meter);
        return meter;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Names the text makes are interned once for the process; a second parse holds only its own.
        parse(row.sheet, [](const UIA::InputMeter&) {});
        const auto meter = parse(row.sheet, [&](const UIA::InputMeter& held) {
            EXPECT_GE(held.memoryHeld(), row.atLeast);
            EXPECT_LE(held.memoryHeld(), row.atMost);
            // The work charged is at least kStyleWorkPerByte for every byte of the text.
            EXPECT_GE(held.workDone(), row.sheet.size() * UIA::InputBudget::kStyleWorkPerByte);
        });
        // Once the parser is destroyed, every byte it was charged has been returned.
        EXPECT_EQ(0u, meter->memoryHeld());
    }
    // A name no parse made before stays interned for good, and so does its charge.
    const std::string name(40, 'n');
    // A 40-character id new to the process stays charged after its parser is gone: at least 40
    // bytes, at most 128 more. Parsing the same text again charges nothing that remains.
    const auto first = parse("*#" + name + " { x: 1 }", [](const UIA::InputMeter&) {});
    EXPECT_GE(first->memoryHeld(), name.size());
    EXPECT_LE(first->memoryHeld(), name.size() + 128);
    EXPECT_EQ(0u, parse("*#" + name + " { x: 1 }", [](const UIA::InputMeter&) {})->memoryHeld());
}

// A rule whose selectors times declarations cannot be stored is dropped at
// its end: what it collected is let go as soon as that is known, so the text
// of one such rule holds no more than a rule that fits.
TEST(StyleParserMeterTest, ARuleTooLargeToStoreHoldsNothingWhileItIsRead) {
    static_assert(UIA::InputBudget::kStyleRules == 20000, "the rows count to 20000");
    // On the second line, where the message places it.
    const auto rule = [](int selectors, int declarations) {
        return "\n" + Testing::ruleOf(selectors, declarations, "*#");
    };
    // Room for what a rule of 20000 parts holds, not for what 60000 would.
    constexpr std::uint64_t kRoom = 8 << 20;
    const struct {
        const char* name;
        std::string sheet;
        std::size_t rules;
    } rows[] = {
        {"20000 selectors", rule(20000, 1), 1},
        {"60000 selectors", rule(60000, 1), 0},
        {"60000 declarations", rule(1, 60000), 0},
        {"300 x 300", rule(300, 300), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own meter limited to kRoom.
        auto meter = std::make_shared<UIA::InputMeter>(kRoom, UIA::InputBudget::kSkinWorkUnits);
        DiagnosticsRecorder diagnostics;
        StyleParser2 parser(StyleParser2::tImportSource(), meter);
        EXPECT_TRUE(parser.processString(row.sheet.c_str()));
        EXPECT_EQ(row.rules, parser.rules().size());
        const std::vector<std::string> dropped = {
            Testing::parseError(2, "more than 20000 rules: this rule and those after it are dropped")};
        EXPECT_EQ(row.rules ? std::vector<std::string>{} : dropped, diagnostics.messages());
    }
}

// A name no file can have (longer than Windows' MAX_PATH) is an error of the
// sheet that gives it, in every sheet: one line, the declaration or import
// not stored, nothing looked up. Counted in characters, not bytes.
TEST(StyleParserNameTest, NamesPastTwoHundredSixtyCharactersAreRefusedWhereTheyAreRead) {
    // A name of so many characters: letters, then the kind's ending.
    const auto nameOf = [](std::size_t characters, const std::string& letter, const std::string& ending) {
        // Writes characters minus the ending's length in letters, then the ending. For example,
        // 260 with ".ttf" is 256 letters plus 4. The accented letter takes two bytes but counts as
        // one character, so a kept name of it is over 500 bytes.
        std::string name;
        for (std::size_t i = ending.size(); i < characters; ++i)
            name += letter;
        return name + ending;
    };
    // For each kind: how the sheet writes the name, the line the error falls on, the rules
    // rendered when the name is kept, and the start of the refusal. The refusal shows the name's
    // first 16 characters, then "...".
    const struct {
        const char* kind;
        std::string letter;  // one character, in UTF-8
        std::string ending;
        std::function<std::string(const std::string&)> sheet;
        int line;
        std::function<std::string(const std::string&)> kept;  // the rules when the name is kept
        std::string refused;                                  // the error's start
    } kinds[] = {
        {"font-name", "n", ".ttf", [](const std::string& n) { return "A { font-name: url(\"" + n + "\"); }"; }, 1,
         [](const std::string& n) { return "A { font-name='" + n + "'/4 }"; }, "font-name \"nnnnnnnnnnnnnnnn...\""},
        {"font-name of accented letters", "\xC3\xA9", ".ttf",
         [](const std::string& n) { return "A { font-name: url(\"" + n + "\"); }"; }, 1,
         [](const std::string& n) { return "A { font-name='" + n + "'/4 }"; },
         "font-name \"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9...\""},
        {"font-family", "f", "", [](const std::string& n) { return "A { font-family: " + n + "; }"; }, 1,
         [](const std::string& n) { return "A { font-family='" + n + "'/5 }"; }, "font-family \"ffffffffffffffff...\""},
        {"font-family through a constant", "f", "",
         [](const std::string& n) { return "@define $n " + n + ";\nA {\n  font-family: $n;\n}"; }, 3,
         [](const std::string& n) { return "A { font-family='" + n + "'/5 }"; }, "font-family \"ffffffffffffffff...\""},
        {"image", "p", ".png", [](const std::string& n) { return "A { image: url(\"" + n + "\"); }"; }, 1,
         [](const std::string& n) { return "A { image='" + n + "'/4 }"; }, "image \"pppppppppppppppp...\""},
        {"dye-mask", "m", ".png", [](const std::string& n) { return "A { dye-mask: url('" + n + "'); }"; }, 1,
         [](const std::string& n) { return "A { dye-mask='" + n + "'/4 }"; }, "dye-mask \"mmmmmmmmmmmmmmmm...\""},
        {"import", "s", ".txt", [](const std::string& n) { return "\n@import url(\"" + n + "\");"; }, 2,
         [](const std::string&) { return std::string("I { i=i1/0 }"); }, "@import \"ssssssssssssssss...\""},
    };
    for (const auto& kind : kinds) {
        // 260 is the longest length kept; 261, 520 and 26000 are each refused.
        for (std::size_t characters : {std::size_t{260}, std::size_t{261}, std::size_t{520}, std::size_t{26000}}) {
            SCOPED_TRACE(std::string(kind.kind) + " of " + std::to_string(characters) + " characters");
            const std::string name = nameOf(characters, kind.letter, kind.ending);
            const bool kept = characters <= 260;
            // Every import has a sheet; the ones asked for are recorded.
            std::vector<std::string> asked;
            std::vector<std::shared_ptr<GP::MemoryStorage>> storages;
            const std::string imported = "I { i: 1 }";
            // Every name gets the same one-rule sheet, so an accepted import shows as the rule I,
            // and asked records whether the source was reached at all.
            StyleParser2 parser([&](const std::string& resolved) {
                asked.push_back(resolved);
                auto storage = std::make_shared<GP::MemoryStorage>();
                storage->attach(imported.data(), static_cast<std::int64_t>(imported.size()));
                storages.push_back(storage);
                return StyleParser2::tImport{std::make_shared<GP::Stream>(storage.get()), resolved};
            });
            DiagnosticsRecorder diagnostics;
            EXPECT_TRUE(parser.processString(kind.sheet(name).c_str()));
            const std::vector<std::string> refusal = {
                Testing::parseError(kind.line, kind.refused + " refused: a name has at most 260 characters")};
            // A refusal gives exactly one message and stores nothing, and for an import the source
            // is never asked.
            EXPECT_EQ(kept ? std::vector<std::string>{} : refusal, diagnostics.messages());
            EXPECT_EQ(kept ? kind.kept(name) : "", renderRules(parser.rules()));
            EXPECT_EQ(kept && std::string(kind.kind) == "import" ? std::vector<std::string>{name}
                                                                 : std::vector<std::string>{},
                      asked);
        }
    }
}

// A valid spelling of a real file that is too long: refused before any of it is split into its parts.
TEST(StyleParserNameTest, AFontNameOfThreeHundredThousandDotSlashesIsRefused) {
    // 300000 "./" pairs make 600000 characters, plus 9 for the file name. The refusal shows only
    // the first 16 characters, and the font-size declaration of the same rule is kept.
    std::string name;
    for (int i = 0; i < 300000; ++i)
        name += "./";
    name += "raldo.ttf";
    DiagnosticsRecorder diagnostics;
    StyleParser2 parser;
    EXPECT_TRUE(parser.processString(("A { font-name: url(\"" + name + "\"); font-size: 13 }").c_str()));
    EXPECT_EQ(std::vector<std::string>{Testing::parseError(
                  1, "font-name \"././././././././...\" refused: a name has at most 260 characters")},
              diagnostics.messages());
    EXPECT_EQ("A { font-size=i13/0 }", renderRules(parser.rules()));
}

}  // namespace
}  // namespace VM::VWL
