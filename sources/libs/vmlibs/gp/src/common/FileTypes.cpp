/*
 * Keeps a process-wide registry of file types and type groups, each owned by a unique_ptr in a
 * vector, so returned pointers stay valid until exit clears them. init fills it from the built-in
 * table: every standard type gets its own group of the same name, and four more groups collect
 * chosen types. Each add function takes the registry mutex, creates entries only while a batch is
 * open, and ignores pointers the registry does not own. standardType and standardGroup hand out
 * the remembered pointers by index, and give null before init or after exit.
 */
#include "vm/gp/FileTypes.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <mutex>

namespace VM::GP {

namespace {

// Packs four characters into one code with the first character in the top byte, so "ABCD" gives
// 0x41424344. The fifth array slot is the literal's terminator.
constexpr std::uint32_t typeCode(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

struct StandardType {
    const char* name;
    const char* pluralName;
    std::uint32_t codes[3];     // 0 ends the list
    const char* extensions[5];  // null ends the list
};

constexpr std::uint32_t unknownCode = typeCode("????");

const StandardType standardTypeTable[] = {
    {"Unknown", "All Files", {unknownCode}, {"*"}},
    {"Directory", "Directories", {unknownCode}, {"*"}},
    {"Volume", "Volumes", {unknownCode}, {"*"}},
    {"WAV File", "WAV Files", {typeCode("WAVE"), typeCode("WAV "), typeCode(".WAV")}, {"wav"}},
    {"AIFF File", "AIFF Files", {typeCode("AIFF")}, {"aif", "aiff"}},
    {"SD2 File", "SD2 Files", {typeCode("Sd2f")}, {"sd2"}},
    {"MIDI File", "MIDI Files", {typeCode("Midi")}, {"mid"}},
    {"Executable File", "Executable Files", {typeCode("APPL")}, {"exe", "com"}},
    {"Dynamic Link Library", "Dynamic Link Libraries", {typeCode("BNDL"), typeCode("aPcs")}, {"dll"}},
    {"GIF File", "GIF Files", {typeCode("GIF ")}, {"gif"}},
    {"Bitmap File", "Bitmap Files", {typeCode("BMPf")}, {"bmp"}},
    {"Picture File", "Picture Files", {typeCode("PICT")}, {"pic"}},
    {"JPEG File", "JPEG Files", {typeCode("JPEG")}, {"jpeg", "jpg", "jpe", "jfif", "jif"}},
    {"PNG File", "PNG Files", {typeCode("PNGf")}, {"png"}},
    {"True Type Font", "True Type Fonts", {typeCode("tfil")}, {"ttf"}},
    {"XML File", "XML Files", {unknownCode}, {"xml"}},
};
constexpr std::size_t standardTypeCount = std::size(standardTypeTable);

// These must match the row positions in standardTypeTable: WAV is row 3, AIFF row 4, MIDI row 6.
enum StandardTypeIndex { unknownType = 0, wavType = 3, aiffType = 4, midiType = 6 };

struct StandardGroup {
    const char* name;
    const char* pluralName;
    int members[2];  // standard type indexes; -1 ends the list
};

// Group 0 is the own group of type 0 and is not made here.
const StandardGroup standardGroupTable[] = {
    {"Audio File", "Audio Files", {wavType, aiffType}},
    {"Sample File", "Sample Files", {-1, -1}},
    {"Bitmap File", "Bitmap Files", {-1, -1}},
    {"Midi Sequence", "Midi Sequences", {midiType, -1}},
};
// One more than the table, to make room for group 0, giving 5 slots.
constexpr std::size_t standardGroupCount = std::size(standardGroupTable) + 1;

// Sizes of the two vectors when a batch opened; -1 while no batch is open.
struct Batch {
    std::int32_t number = -1;
    std::ptrdiff_t typeCount = -1;
    std::ptrdiff_t groupCount = -1;

    bool isOpen() const { return typeCount >= 0; }
    // Comparing all three fields lets init tell whether the batch it opened is still both the open
    // one and the last one.
    bool operator==(const Batch& other) const {
        return number == other.number && typeCount == other.typeCount && groupCount == other.groupCount;
    }
};

struct Registry {
    std::mutex mutex;
    bool initialised = false;
    std::vector<std::unique_ptr<FileType>> types;
    std::vector<std::unique_ptr<FileTypeGroup>> groups;
    std::int32_t nextBatchNumber = 0;
    Batch openBatch;
    Batch lastBatch;
    FileType* standardTypes[standardTypeCount] = {};
    FileTypeGroup* standardGroups[standardGroupCount] = {};

    // New types and groups are made only after init has started and while a batch is open.
    bool accepting() const { return initialised && openBatch.isOpen(); }

    // A linear search of the owned objects, so null or foreign pointers give false and callers
    // skip them.
    bool holds(const FileType* type) const {
        return type && std::any_of(types.begin(), types.end(), [type](const auto& t) { return t.get() == type; });
    }
    bool holds(const FileTypeGroup* group) const {
        return group && std::any_of(groups.begin(), groups.end(), [group](const auto& g) { return g.get() == group; });
    }
};

Registry& registry() {
    static Registry instance;
    return instance;
}

std::string textOrEmpty(const char* text) { return text ? std::string(text) : std::string(); }

// Returns false at the first byte at or above 0x80, so only ASCII extensions are stored.
bool isSevenBit(const char* text) {
    for (; *text; ++text)
        if (static_cast<unsigned char>(*text) >= 0x80)
            return false;
    return true;
}

}  // namespace

namespace FileTypes {

bool init() {
    Registry& r = registry();
    Batch ours;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        // A second init returns at once; the flag is set before building so that concurrent
        // callers do not build twice.
        if (r.initialised)
            return true;
        r.initialised = true;
        // If a batch is already open, ours stays unset, so init adds into that batch and leaves it
        // open.
        if (!r.openBatch.isOpen()) {
            r.openBatch = Batch{r.nextBatchNumber++, static_cast<std::ptrdiff_t>(r.types.size()),
                                static_cast<std::ptrdiff_t>(r.groups.size())};
            r.lastBatch = r.openBatch;
            ours = r.openBatch;
        }
    }

    // The mutex is released before this loop because each add function locks it again and
    // std::mutex is not recursive.
    FileType* types[standardTypeCount] = {};
    for (std::size_t i = 0; i < standardTypeCount; ++i) {
        const StandardType& entry = standardTypeTable[i];
        // If the registry stops accepting, addGroup and addType return null and the later calls
        // ignore null, so the slot ends up null.
        FileTypeGroup* group = addGroup(entry.name, entry.pluralName);
        FileType* type = addType(entry.name, entry.pluralName, group);
        addExtension(type, entry.extensions[0]);
        addCode(type, entry.codes[0]);
        addTypeToGroup(type, group);
        for (std::size_t e = 1; e < std::size(entry.extensions) && entry.extensions[e]; ++e)
            addExtension(type, entry.extensions[e]);
        for (std::size_t c = 1; c < std::size(entry.codes) && entry.codes[c]; ++c)
            addCode(type, entry.codes[c]);
        types[i] = type;
    }

    // Group 0 is the own group of the Unknown type, not a new group.
    FileTypeGroup* groups[standardGroupCount] = {types[unknownType] ? types[unknownType]->group : nullptr};
    for (std::size_t i = 1; i < standardGroupCount; ++i) {
        const StandardGroup& entry = standardGroupTable[i - 1];
        groups[i] = addGroup(entry.name, entry.pluralName);
        // Slots holding -1 are skipped, so the Sample File and Bitmap File groups start empty.
        for (int member : entry.members)
            if (member >= 0)
                addTypeToGroup(types[member], groups[i]);
    }

    std::lock_guard<std::mutex> lock(r.mutex);
    std::copy(std::begin(types), std::end(types), r.standardTypes);
    std::copy(std::begin(groups), std::end(groups), r.standardGroups);
    // The batch is closed only if no other batch was opened in between; once it is closed,
    // addGroup and addType return null.
    if (ours.isOpen() && r.lastBatch == ours && r.openBatch == ours)
        r.openBatch = Batch{};
    return true;
}

void exit() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!r.initialised)
        return;
    // Everything goes, the types and groups of the last batch with the rest.
    r.lastBatch = Batch{};
    r.openBatch = Batch{};
    // Clearing the vectors destroys every type and group, so no pointer handed out earlier may be
    // used afterwards.
    r.groups.clear();
    r.types.clear();
    std::fill(std::begin(r.standardTypes), std::end(r.standardTypes), nullptr);
    std::fill(std::begin(r.standardGroups), std::end(r.standardGroups), nullptr);
    r.initialised = false;
}

FileTypeGroup* addGroup(const char* name, const char* pluralName) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!r.accepting())
        return nullptr;
    auto group = std::make_unique<FileTypeGroup>();
    group->name = textOrEmpty(name);
    group->pluralName = textOrEmpty(pluralName);
    r.groups.push_back(std::move(group));
    return r.groups.back().get();
}

FileType* addType(const char* name, const char* pluralName, FileTypeGroup* group) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!r.accepting())
        return nullptr;
    auto type = std::make_unique<FileType>();
    type->name = textOrEmpty(name);
    type->pluralName = textOrEmpty(pluralName);
    // A group the registry does not hold leaves the type with no group.
    type->group = r.holds(group) ? group : nullptr;
    r.types.push_back(std::move(type));
    return r.types.back().get();
}

void addCode(FileType* type, std::uint32_t code) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.holds(type))
        type->codes.push_back(code);
}

void addExtension(FileType* type, const char* extension) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Null, non-ASCII or unowned input is dropped silently; duplicate extensions are kept.
    if (extension && isSevenBit(extension) && r.holds(type))
        type->extensions.emplace_back(extension);
}

void addTypeToGroup(FileType* type, FileTypeGroup* group) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // A type can join several groups; its own group field is not changed.
    if (r.holds(type) && r.holds(group))
        group->members.push_back(type);
}

FileType* standardType(std::int32_t index) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Valid indexes are 0 to 15, one per row of standardTypeTable.
    if (index < 0 || static_cast<std::size_t>(index) >= standardTypeCount)
        return nullptr;
    return r.standardTypes[index];
}

FileTypeGroup* standardGroup(std::int32_t index) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (index < 0 || static_cast<std::size_t>(index) >= standardGroupCount)
        return nullptr;
    return r.standardGroups[index];
}

// Falls back to group 0, which is null before init.
FileTypeGroup* groupOrDefault(FileTypeGroup* group) { return group ? group : standardGroup(0); }

FileType* typeOrUnknown(FileType* type) { return type ? type : standardType(unknownType); }

}  // namespace FileTypes

}  // namespace VM::GP
