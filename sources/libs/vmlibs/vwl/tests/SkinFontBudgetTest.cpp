// What a skin's fonts may cost: one entry per file whatever its spelling, a
// refusal by the skin's budget remembered by the file's identity, sizes no
// glyph is drawn at refused before the file is looked for, and a skin font's
// own instructions never run. Each refusal leaves the program's own font.

#include "FontTestSupport.h"
#include "SkinFolderSupport.h"
#include "StyleTestSupport.h"
#include "TrueTypeTables.h"

#include "vm/uia/Font.h"
#include "vm/uia/InputBudget.h"
#include "vm/vwl/Library.h"
#include "vm/vwl/ManagerContainer.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace VM::VWL {
namespace {

using FontTest::drawn;
using Testing::moduleResource;
using TrueTypeTables::Bytes;
namespace InputBudget = UIA::InputBudget;

// A name as the updater's file calls take it from a style sheet: narrow, in the Windows code page.
std::string narrow(const std::wstring& name) { return boost::filesystem::path(name).string(); }

UIA::FontDescription fontOf(const std::string& name, int size, int flags = 0) {
    UIA::FontDescription description;
    description.name = name;
    description.size = size;
    description.styleFlags = flags;
    return description;
}

// The names that differ from the first only in the case of their letters,
// ASCII or not: 2^letters of them.
std::vector<std::wstring> caseSpellings(const std::wstring& lower, const std::wstring& upper) {
    std::vector<std::wstring> spellings;
    for (std::size_t mask = 0; mask < (std::size_t{1} << lower.size()); ++mask) {
        std::wstring name;
        for (std::size_t i = 0; i < lower.size(); ++i)
            name += (mask >> i & 1) ? upper[i] : lower[i];
        spellings.push_back(name + L".ttf");
    }
    return spellings;
}

using SkinFontBudgetTest = Testing::SkinFontFolderTest;

TEST_F(SkinFontBudgetTest, EverySpellingOfOneFileIsOneFontReadOnce) {
    const struct {
        const char* name;  // UTF-8, as written
        std::vector<std::wstring> spellings;
    } rows[] = {
        {"raldo.ttf", {L"raldo.ttf", L"RALDO.TTF", L"raldo.ttf.", L"./Raldo.ttf ", L".\\raldo.TTF"}},
        {"f\xC3\xB6nt.ttf", {L"f\u00F6nt.ttf", L"F\u00D6NT.TTF", L"f\u00D6nt.ttf.", L"./F\u00F6NT.ttf"}},
        // The 128: seven accented letters in either case.
        {"\xC3\xA0\xC3\xA9\xC3\xAE\xC3\xB5\xC3\xBC\xC3\xA7\xC3\xB1.ttf",
         caseSpellings(L"\u00E0\u00E9\u00EE\u00F5\u00FC\u00E7\u00F1", L"\u00C0\u00C9\u00CE\u00D5\u00DC\u00C7\u00D1")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_folder.write(std::string("skin/fonts/") + row.name, m_font);
        ManagerContainer container;
        const UIA::Font* first = container.getFont(fontOf(narrow(row.spellings[0]), 12));
        ASSERT_NE(nullptr, first);
        for (const std::wstring& spelling : row.spellings)
            EXPECT_EQ(first, container.getFont(fontOf(narrow(spelling), 12))) << GP::utf16ToUtf8(spelling);
        // Its bytes held once, beside FreeType's face and the records of the spellings.
        EXPECT_LT(container.skinMeter()->memoryHeld(), m_font.size() + (512u << 10));
        EXPECT_EQ(std::vector<std::string>{}, m_diagnostics.messages());
    }
}

// The skin's budget nearly spent before the font is asked for: the font is
// refused and reported once, and is not read again under any spelling even
// once the budget would allow it; the program's own font is still there.
TEST_F(SkinFontBudgetTest, AFontTheBudgetRefusesIsRememberedAndTheDefaultFontStays) {
    m_folder.write("skin/fonts/raldo.ttf", m_font);
    const std::string fallback = "; the default font is used instead";
    const struct {
        const char* name;
        std::uint64_t memoryLeft;
        bool workSpent;
        std::string message;
    } rows[] = {
        {"memory left below the file's size", m_font.size() / 2, false,
         "VWL::ManagerContainer::getFont - refused font raldo.ttf: it would take the skin past its memory budget "
         "of 167772160 bytes" +
             fallback},
        {"the work spent", InputBudget::kSkinMemoryBytes, true,
         "VWL::ManagerContainer::getFont - refused font raldo.ttf: the skin's work budget of 1000000000 units or "
         "4 s is spent" +
             fallback},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_diagnostics.clear();
        ManagerContainer container;
        const std::shared_ptr<UIA::InputMeter>& meter = container.skinMeter();
        ASSERT_TRUE(meter);
        const std::uint64_t spent = InputBudget::kSkinMemoryBytes - row.memoryLeft;
        ASSERT_TRUE(meter->chargeMemory(spent));
        if (row.workSpent)
            EXPECT_FALSE(meter->chargeWork(InputBudget::kSkinWorkUnits + 1));
        EXPECT_EQ(nullptr, container.getFont(fontOf("raldo.ttf", 12)));
        EXPECT_EQ(std::vector<std::string>{row.message}, m_diagnostics.messages());
        meter->releaseMemory(spent);
        for (const char* spelling : {"RALDO.TTF", "./raldo.ttf.", "raldo.ttf"}) {
            for (int size : {12, 13})
                EXPECT_EQ(nullptr, container.getFont(fontOf(spelling, size))) << spelling << " at " << size;
        }
        EXPECT_EQ(1u, m_diagnostics.messages().size());
        EXPECT_NE(nullptr, container.getFont(defaultFontDescription()));
    }
}

TEST_F(SkinFontBudgetTest, SizesNoGlyphIsDrawnAtAreRefusedBeforeTheFileIsLookedFor) {
    m_folder.write("skin/fonts/raldo.ttf", m_font);
    ManagerContainer container;
    for (const char* name : {"raldo.ttf", "RALDO.ttf", "gone.ttf"}) {
        for (int size : {InputBudget::kStyleNumber, 10000, UIA::FontEngine::kMaxPixelSize + 1, -1}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(size));
            EXPECT_EQ(nullptr, container.getFont(fontOf(name, size)));
        }
    }
    EXPECT_EQ((std::vector<std::string>{
                  "VWL::ManagerContainer::getFont - refused font raldo.ttf at a pixel size outside 0 to 512; the "
                  "default font is used instead",
                  "VWL::ManagerContainer::getFont - refused font gone.ttf at a pixel size outside 0 to 512; the "
                  "default font is used instead"}),
              m_diagnostics.messages());
    // Neither looked up nor read.
    EXPECT_EQ(0u, container.skinMeter()->workDone());
    EXPECT_NE(nullptr, container.getFont(fontOf("raldo.ttf", UIA::FontEngine::kMaxPixelSize)));
}

// A pre-program that FreeType runs for about ten seconds at every hinted size:
// the skin's font is drawn as if no hinting were asked, at once; the program's
// own font keeps the hinting the style asks for.
TEST_F(SkinFontBudgetTest, ASkinFontsOwnInstructionsNeverRun) {
    const Bytes slow = TrueTypeTables::withLongPreProgram(Bytes(m_font.begin(), m_font.end()), 6000);
    m_folder.write("skin/fonts/slow.ttf", std::string(slow.begin(), slow.end()));
    const struct {
        const char* name;
        bool skin;
        const char* font;
        bool hinted;
    } rows[] = {
        {"the program's font", false, "sans.ttf", true},
        {"a skin's font", true, "slow.ttf", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        setSkinFolderEnabled(row.skin);
        ManagerContainer container;
        const auto start = std::chrono::steady_clock::now();
        for (int size : {12, 13}) {
            const UIA::Font* unhinted = container.getFont(fontOf(row.font, size));
            const UIA::Font* hinting = container.getFont(fontOf(row.font, size, UIA::FontDescription::Hinting));
            ASSERT_NE(nullptr, unhinted);
            ASSERT_NE(nullptr, hinting);
            EXPECT_EQ(row.hinted, drawn(*unhinted, "Marvolt") != drawn(*hinting, "Marvolt")) << size;
        }
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                  InputBudget::kWindowSeconds);
        EXPECT_EQ(std::vector<std::string>{}, m_diagnostics.messages());
    }
}

// A font family no font has, named at sizes of its own: each size's failed
// record and its refusal's line keep the name, charged to the skin while the
// container keeps them and given back with it.
TEST_F(SkinFontBudgetTest, AFailedFamilyFontsRecordsAreChargedWhileTheyAreKept) {
    // The longest family name a sheet may give.
    const std::string family(260, 'f');
    m_folder.write("skin/fonts/raldo.ttf", m_font);
    std::shared_ptr<UIA::InputMeter> meter;
    std::uint64_t before = 0;
    {
        ManagerContainer container;
        meter = container.skinMeter();
        ASSERT_TRUE(meter);
        before = meter->memoryHeld();
        for (int size = 13; size < 23; ++size)
            EXPECT_EQ(nullptr, container.getFont(fontOf(family, size, UIA::FontDescription::FamilyName))) << size;
        EXPECT_EQ(10u, m_diagnostics.messages().size());
        const std::uint64_t held = meter->memoryHeld();
        // Ten records and ten lines, each with the whole name.
        EXPECT_GE(held - before, 10 * 2 * family.size());
        // Known as failed: asked again, nothing more is kept.
        for (int size = 13; size < 23; ++size)
            EXPECT_EQ(nullptr, container.getFont(fontOf(family, size, UIA::FontDescription::FamilyName))) << size;
        EXPECT_EQ(held, meter->memoryHeld());
        EXPECT_EQ(10u, m_diagnostics.messages().size());
    }
    EXPECT_EQ(before, meter->memoryHeld());
}

}  // namespace
}  // namespace VM::VWL
