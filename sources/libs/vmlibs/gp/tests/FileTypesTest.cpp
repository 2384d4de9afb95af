/*
 * Checks the process-wide file type registry that FileTypes::init builds and FileTypes::exit tears
 * down. It expects sixteen standard types, indexed 0 to 15, each alone in a group of its own, and
 * five standard groups, indexed 0 to 4, that list types by name. The fixture runs init before each
 * test and exit after it, so every test starts from a freshly built registry. The helpers
 * addExtension, addCode and addTypeToGroup must change only records the registry owns and ignore
 * null or outside records. Once start-up is done, addType and addGroup must return null.
 */
#include "vm/gp/FileTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace FileTypes = VM::GP::FileTypes;
using VM::GP::FileType;
using VM::GP::FileTypeGroup;

// Packs four characters into one code with the first character in the top byte. For example,
// code("WAVE") gives 0x57415645, the value checked by hand further down. The bytes are cast
// through uint8_t so a character above 0x7F cannot sign-extend into the higher bits.
constexpr std::uint32_t code(const char (&text)[5]) {
    return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16 |
           std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint32_t(std::uint8_t(text[3]));
}

// Flattens a group's member pointers into their display names, so whole groups can be compared as
// plain string vectors.
std::vector<std::string> memberNames(const FileTypeGroup* group) {
    std::vector<std::string> names;
    for (const FileType* type : group->members)
        names.push_back(type->name);
    return names;
}

// Every TEST_F here starts with a freshly initialised registry and leaves none behind, so changes
// one test makes to the standard records cannot reach another test.
class FileTypeRegistry : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FileTypes::init()); }
    void TearDown() override { FileTypes::exit(); }
};

TEST_F(FileTypeRegistry, StandardTypesEachInAGroupOfTheirOwn) {
    const struct {
        int index;
        const char* name;
        const char* plural;
        std::vector<std::uint32_t> codes;
        std::vector<std::string> extensions;
    } cases[] = {
        {0, "Unknown", "All Files", {code("????")}, {"*"}},
        {3, "WAV File", "WAV Files", {code("WAVE"), code("WAV "), code(".WAV")}, {"wav"}},
        {4, "AIFF File", "AIFF Files", {code("AIFF")}, {"aif", "aiff"}},
        {8, "Dynamic Link Library", "Dynamic Link Libraries", {code("BNDL"), code("aPcs")}, {"dll"}},
        {12, "JPEG File", "JPEG Files", {code("JPEG")}, {"jpeg", "jpg", "jpe", "jfif", "jif"}},
        {15, "XML File", "XML Files", {code("????")}, {"xml"}},
    };
    // Each type's group must carry the type's own name and plural and list only that type. The
    // "one group per type" rule is checked against both names and pointers.
    for (const auto& c : cases) {
        const FileType* type = FileTypes::standardType(c.index);
        ASSERT_NE(nullptr, type) << c.index;
        EXPECT_EQ(c.name, type->name);
        EXPECT_EQ(c.plural, type->pluralName);
        EXPECT_EQ(c.codes, type->codes) << c.name;
        EXPECT_EQ(c.extensions, type->extensions) << c.name;
        ASSERT_NE(nullptr, type->group);
        EXPECT_EQ(c.name, type->group->name);
        EXPECT_EQ(c.plural, type->group->pluralName);
        EXPECT_EQ(std::vector<std::string>{c.name}, memberNames(type->group));
    }
    EXPECT_EQ(0x57415645u, FileTypes::standardType(3)->codes.front());  // "WAVE"

    // Sweeps all sixteen indexes, not only the sampled ones. Every standard type needs at least
    // one code and one extension, and its group must hold exactly that one pointer.
    for (int index = 0; index < 16; ++index) {
        const FileType* type = FileTypes::standardType(index);
        ASSERT_NE(nullptr, type) << index;
        EXPECT_FALSE(type->codes.empty()) << index;
        EXPECT_FALSE(type->extensions.empty()) << index;
        EXPECT_EQ(std::vector<const FileType*>{type},
                  std::vector<const FileType*>(type->group->members.begin(), type->group->members.end()));
    }
    // Indexes just past either end give null rather than failing, for both 16 and -1.
    EXPECT_EQ(nullptr, FileTypes::standardType(16));
    EXPECT_EQ(nullptr, FileTypes::standardType(-1));
}

TEST_F(FileTypeRegistry, StandardGroups) {
    const struct {
        int index;
        const char* name;
        const char* plural;
        std::vector<std::string> members;
    } cases[] = {
        {0, "Unknown", "All Files", {"Unknown"}},
        {1, "Audio File", "Audio Files", {"WAV File", "AIFF File"}},
        {2, "Sample File", "Sample Files", {}},
        {3, "Bitmap File", "Bitmap Files", {}},
        {4, "Midi Sequence", "Midi Sequences", {"MIDI File"}},
    };
    for (const auto& c : cases) {
        const FileTypeGroup* group = FileTypes::standardGroup(c.index);
        ASSERT_NE(nullptr, group) << c.index;
        EXPECT_EQ(c.name, group->name);
        EXPECT_EQ(c.plural, group->pluralName);
        EXPECT_EQ(c.members, memberNames(group)) << c.name;
    }
    EXPECT_EQ(FileTypes::standardType(0)->group, FileTypes::standardGroup(0));
    // Type 10's one-member group is a different object from standard group 3, so standard types
    // never point at the shared groups.
    EXPECT_NE(FileTypes::standardType(10)->group, FileTypes::standardGroup(3));
    // The audio group holds the very WAV record returned by standardType(3), not a copy.
    EXPECT_EQ(FileTypes::standardType(3), FileTypes::standardGroup(1)->members[0]);
    EXPECT_EQ(nullptr, FileTypes::standardGroup(5));
    EXPECT_EQ(nullptr, FileTypes::standardGroup(-1));
}

TEST_F(FileTypeRegistry, DefaultsForNull) {
    // A null type argument falls back to the Unknown record, while a real pointer passes through
    // unchanged. groupOrDefault does the same with standard group 0.
    FileType* unknown = FileTypes::typeOrUnknown(nullptr);
    ASSERT_NE(nullptr, unknown);
    EXPECT_EQ("Unknown", unknown->name);
    EXPECT_EQ(std::vector<std::uint32_t>{code("????")}, unknown->codes);
    EXPECT_EQ(std::vector<std::string>{"*"}, unknown->extensions);
    EXPECT_EQ(FileTypes::standardGroup(0), FileTypes::groupOrDefault(nullptr));

    FileType* jpeg = FileTypes::standardType(12);
    EXPECT_EQ(jpeg, FileTypes::typeOrUnknown(jpeg));
    FileTypeGroup* audio = FileTypes::standardGroup(1);
    EXPECT_EQ(audio, FileTypes::groupOrDefault(audio));
}

TEST_F(FileTypeRegistry, NoNewTypesOrGroupsOnceStartUpHasClosedItsBatch) {
    // After init, both addGroup and addType refuse new records. The refused addType must also
    // leave the sample group it named empty.
    EXPECT_EQ(nullptr, FileTypes::addGroup("Preset File", "Preset Files"));
    EXPECT_EQ(nullptr, FileTypes::addType("Preset File", "Preset Files", FileTypes::standardGroup(2)));
    EXPECT_TRUE(FileTypes::standardGroup(2)->members.empty());
}

TEST_F(FileTypeRegistry, CodesExtensionsAndMembersGoOnlyToRecordsOfTheRegistry) {
    FileType* jpeg = FileTypes::standardType(12);
    FileTypeGroup* samples = FileTypes::standardGroup(2);

    // "JPG" is kept next to "jpg", so extensions are not folded by case. The escaped non-ASCII
    // extension and the null extension are expected to be dropped.
    FileTypes::addExtension(jpeg, "JPG");
    FileTypes::addExtension(jpeg, "j\xC3\xA9g");
    FileTypes::addExtension(jpeg, nullptr);
    FileTypes::addCode(jpeg, code("JFIF"));
    // Adding the same type twice is not de-duplicated: the sample group ends up listing JPEG
    // twice.
    FileTypes::addTypeToGroup(jpeg, samples);
    FileTypes::addTypeToGroup(jpeg, samples);
    EXPECT_EQ((std::vector<std::string>{"jpeg", "jpg", "jpe", "jfif", "jif", "JPG"}), jpeg->extensions);
    EXPECT_EQ((std::vector<std::uint32_t>{code("JPEG"), code("JFIF")}), jpeg->codes);
    EXPECT_EQ((std::vector<std::string>{"JPEG File", "JPEG File"}), memberNames(samples));

    // Records built outside the registry must be ignored either way, whether as the target of a
    // change or as the group being added to. Null arguments must be ignored too.
    FileType stranger;
    FileTypeGroup strangers;
    FileTypes::addExtension(&stranger, "abc");
    FileTypes::addCode(&stranger, code("ABCD"));
    FileTypes::addTypeToGroup(&stranger, samples);
    FileTypes::addTypeToGroup(jpeg, &strangers);
    FileTypes::addTypeToGroup(nullptr, samples);
    FileTypes::addTypeToGroup(jpeg, nullptr);
    FileTypes::addExtension(nullptr, "abc");
    FileTypes::addCode(nullptr, code("ABCD"));
    EXPECT_TRUE(stranger.extensions.empty());
    EXPECT_TRUE(stranger.codes.empty());
    EXPECT_TRUE(strangers.members.empty());
    // Still 2, because only the two earlier JPEG additions landed.
    EXPECT_EQ(2u, samples->members.size());
}

TEST_F(FileTypeRegistry, SecondInitChangesNothingAndExitThenInitBuildsAfresh) {
    FileType* jpeg = FileTypes::standardType(12);
    FileTypes::addExtension(jpeg, "JPG");
    // A second init succeeds without rebuilding: the same record comes back, still holding the
    // added "JPG", so 5 standard plus 1 gives 6 extensions.
    EXPECT_TRUE(FileTypes::init());
    EXPECT_EQ(jpeg, FileTypes::standardType(12));
    EXPECT_EQ(6u, jpeg->extensions.size());

    // After exit, every lookup returns null, even the Unknown fallback for a null type.
    FileTypes::exit();
    EXPECT_EQ(nullptr, FileTypes::standardType(12));
    EXPECT_EQ(nullptr, FileTypes::standardGroup(1));
    EXPECT_EQ(nullptr, FileTypes::typeOrUnknown(nullptr));
    EXPECT_EQ(nullptr, FileTypes::addGroup("Preset File", "Preset Files"));

    // Re-initialising builds new records: JPEG is back to its 5 extensions, and the audio group
    // again holds just WAV and AIFF.
    ASSERT_TRUE(FileTypes::init());
    EXPECT_EQ(5u, FileTypes::standardType(12)->extensions.size());
    EXPECT_EQ((std::vector<std::string>{"WAV File", "AIFF File"}), memberNames(FileTypes::standardGroup(1)));
}

// A plain TEST has no fixture, so exit runs here on a registry that init never built.
TEST(FileTypeRegistryLifetime, ExitWithoutInitIsHarmless) {
    FileTypes::exit();
    EXPECT_EQ(nullptr, FileTypes::standardGroup(0));
    EXPECT_EQ(nullptr, FileTypes::addGroup("A", "As"));
}

}  // namespace
