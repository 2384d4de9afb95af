// What a name looked up in a skin folder is charged: Wine reads a folder whole
// to find a name that is missing or spelt in another case, so each look-up is
// charged the entries of every folder on its path, each folder listed once,
// its listing charged as it is read; once the work is spent nothing is listed
// or looked up.

#include "SkinFolderSupport.h"

#include "vm/uia/InputMeter.h"
#include "vm/vwl/ManagerContainer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace VM::VWL {
namespace {

const char* const kSpent =
    "VWL::ManagerContainer::openResource - the skin's work budget is spent: no more of its files are looked up";

class SkinLookUpTest : public Testing::SkinFolderTest {
protected:
    // A folder of the skin holding this many empty files.
    void emptyFiles(const std::string& folder, int count) {
        const std::filesystem::path path = m_folder.path() / "skin" / std::filesystem::u8path(folder);
        std::filesystem::create_directories(path);
        for (int i = 0; i < count; ++i)
            std::ofstream(path / ("e" + std::to_string(i) + ".txt"));
    }

    // What the look-up of the name was charged; found or not as expected.
    static std::uint64_t chargeOf(ManagerContainer& container, const std::string& name, int kind, bool found) {
        const std::uint64_t before = container.skinMeter()->workDone();
        EXPECT_EQ(found, container.openResource(name, kind, false).stream != nullptr) << name;
        return container.skinMeter()->workDone() - before;
    }
};

// A folder's entries charged to each look-up in it, whether the name is
// missing, in another case or as spelt; the listing of each folder on the way
// charged on its first look-up only. The skin folder holds "stylesheets" (and
// "deep" inside it where a row has one).
TEST_F(SkinLookUpTest, ALookUpIsChargedTheEntriesOfEachFolderOnItsPathAndEachFolderIsListedOnce) {
    struct Row {
        const char* what;
        int files;          // empty files in skin/stylesheets
        int deepFiles;      // and in skin/stylesheets/deep, when not negative
        const char* name;   // looked up in the stylesheets
        const char* other;  // another name in the same folder
        bool found;
        std::uint64_t first;  // the listings and the look-up
        std::uint64_t later;  // each later look-up there
    };
    // Each look-up 1 250 000 and 1 500 an entry of the folders on its path,
    // each folder's listing 7 000 a read: its opening, then each entry.
    const Row rows[] = {
        // Listed: skin 2 reads, stylesheets 1; entries 1.
        {"an empty folder", 0, -1, "missing.txt", "other.txt", false, 1'272'500, 1'251'500},
        // Listed 2 + 1001 reads; entries 1 + 1000.
        {"1000 files", 1000, -1, "missing.txt", "other.txt", false, 9'772'500, 2'751'500},
        // Listed 2 + 101 reads; entries 1 + 100.
        {"100 files, a name in another case", 100, -1, "E7.TXT", "other.txt", true, 2'122'500, 1'401'500},
        {"100 files, a name as spelt", 100, -1, "e7.txt", "other.txt", true, 2'122'500, 1'401'500},
        // Listed 2 + 12 + 101 reads; entries 1 + 11 + 100.
        {"a name in a folder of 100 files in one of 10", 10, 100, "deep/missing.txt", "deep/other.txt", false,
         2'223'000, 1'418'000},
        // Listed 2 + 11 + 1 reads; entries 1 + 10.
        {"a name in a missing folder", 10, -1, "deep/missing.txt", "deep/other.txt", false, 1'364'500, 1'266'500},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove_all(m_folder.path() / "skin");
        emptyFiles("stylesheets", row.files);
        if (row.deepFiles >= 0)
            emptyFiles("stylesheets/deep", row.deepFiles);
        ManagerContainer container;
        EXPECT_EQ(row.first, chargeOf(container, row.name, ManagerContainer::KindStyleSheet, row.found));
        for (int again = 0; again < 3; ++again)
            EXPECT_EQ(row.later, chargeOf(container, row.name, ManagerContainer::KindStyleSheet, row.found));
        EXPECT_EQ(row.later, chargeOf(container, row.other, ManagerContainer::KindStyleSheet, false));
    }
}

// Each kind's subfolder is listed on its own first look-up; the skin folder,
// on the way to all three, once.
TEST_F(SkinLookUpTest, EachSubfolderIsListedOnceAndTheSkinFolderOnceForAll) {
    emptyFiles("pictures", 100);
    emptyFiles("stylesheets", 10);
    emptyFiles("fonts", 0);
    ManagerContainer container;
    const std::uint64_t charges[] = {
        chargeOf(container, "a.png", ManagerContainer::KindPicture, false),
        chargeOf(container, "b.png", ManagerContainer::KindPicture, false),
        chargeOf(container, "a.txt", ManagerContainer::KindStyleSheet, false),
        chargeOf(container, "b.txt", ManagerContainer::KindStyleSheet, false),
        chargeOf(container, "a.ttf", ManagerContainer::KindFont, false),
        chargeOf(container, "b.ttf", ManagerContainer::KindFont, false),
    };
    // The first picture lists the skin folder (3 entries, 4 reads) and the
    // pictures (101 reads); each picture is charged 1 250 000 and 1 500 for
    // each of 3 + 100 entries. The sheets list their 10 files in 11 reads and
    // are charged for 3 + 10 entries; the fonts list none in one read, 3 + 0.
    EXPECT_EQ((std::vector<std::uint64_t>{2'139'500, 1'404'500, 1'346'500, 1'269'500, 1'261'500, 1'254'500}),
              std::vector<std::uint64_t>(std::begin(charges), std::end(charges)));
}

// With the work left for a look-up among `fits` files, one among twice and a
// hundred times as many is refused, the listing stopping where the work ran
// out; and once the work is spent nothing more is listed or looked up.
TEST_F(SkinLookUpTest, ALookUpAmongMoreFilesThanTheWorkLeftIsRefusedAndNothingFollows) {
    struct Row {
        const char* what;
        int files;
        bool found;
        std::uint64_t charged;  // of the work left
    };
    // Among 10 files: the listings of 2 and 11 reads at 7 000 each, the look-up
    // 1 250 000 and 1 500 for each of 1 + 10 entries.
    const std::uint64_t left = 1'357'500;
    const Row rows[] = {
        {"10 files", 10, true, left},
        // Listed in 2 + 21 reads; the look-up's 1 281 500 is refused.
        {"20 files", 20, false, 161'000},
        // The listing stops at its 194th read: 6 500 were left.
        {"1000 files", 1000, false, 1'351'000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        m_diagnostics.clear();
        std::filesystem::remove_all(m_folder.path() / "skin");
        emptyFiles("stylesheets", row.files);
        ManagerContainer container;
        const std::shared_ptr<UIA::InputMeter>& meter = container.skinMeter();
        ASSERT_TRUE(meter->chargeWork(meter->workTotal() - left));
        EXPECT_EQ(row.charged, chargeOf(container, "e1.txt", ManagerContainer::KindStyleSheet, row.found));
        if (row.found)
            continue;
        EXPECT_EQ(std::vector<std::string>{kSpent}, m_diagnostics.messages());
        // Spent: a look-up elsewhere lists nothing and finds nothing.
        emptyFiles("pictures", 1);
        EXPECT_EQ(0u, chargeOf(container, "e0.txt", ManagerContainer::KindPicture, false));
        EXPECT_EQ(std::vector<std::string>{kSpent}, m_diagnostics.messages());
    }
}

}  // namespace
}  // namespace VM::VWL
