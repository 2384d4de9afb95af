#pragma once
// The process-wide registry of file types and groups of types that file dialogs
// turn into their filters. Built at the runtime library's start-up, emptied at its exit.

#include <cstdint>
#include <string>
#include <vector>

namespace VM::GP {

struct FileTypeGroup;

struct FileType {
    std::string name;
    std::string pluralName;
    FileTypeGroup* group = nullptr;       // the type's own group
    std::vector<std::string> extensions;  // without the dot, 7-bit ASCII
    std::vector<std::uint32_t> codes;     // four characters each; the first is the main code
};

struct FileTypeGroup {
    std::string name;
    std::string pluralName;
    std::vector<FileType*> members;  // in the order added
};

namespace FileTypes {

// Builds the sixteen standard types and five standard groups; a second call does nothing.
bool init();
// Deletes every type and group; the records handed out are then gone.
void exit();

// New groups and types only while a registration batch is open (during init), null
// otherwise. Codes, extensions (7-bit ASCII only) and members go only to types and
// groups of the registry; anything else is ignored.
FileTypeGroup* addGroup(const char* name, const char* pluralName);
FileType* addType(const char* name, const char* pluralName, FileTypeGroup* group);
void addCode(FileType* type, std::uint32_t code);
void addExtension(FileType* type, const char* extension);
void addTypeToGroup(FileType* type, FileTypeGroup* group);

// Index 0 to 15 in the order of the standard table (0 "Unknown", 3 "WAV File",
// 12 "JPEG File", ...); null otherwise or outside init and exit.
FileType* standardType(std::int32_t index);
// Index 0 to 4 (all files, audio, sample, bitmap, MIDI sequence); null otherwise or
// outside init and exit.
FileTypeGroup* standardGroup(std::int32_t index);
// The group given, or standard group 0.
FileTypeGroup* groupOrDefault(FileTypeGroup* group);
// The type given, or the standard type "Unknown".
FileType* typeOrUnknown(FileType* type);

}  // namespace FileTypes

}  // namespace VM::GP
