/*
 * Builds the filter list of an open or save file dialog from the allowed file-type groups, and
 * maps the chosen filter back after saving. buildFilters fills m_filterEntries and returns the
 * index to preselect. filterList turns those entries into label and pattern strings, each ending
 * in a null, plus a default extension. takeSaveAnswer reads the dialog's one-based filter index
 * against the same entries, so they must not change between these calls.
 */
#include "vm/uia/FileDialog.h"

#include "vm/gp/FileTypes.h"
#include "vm/gp/Text.h"

namespace VM::UIA {

namespace {

namespace FileTypes = GP::FileTypes;

// Any '*' or '?' makes an extension a pattern, and a pattern is never used as a default or
// appended to a name.
bool isPattern(const std::string& extension) { return extension.find_first_of("*?") != std::string::npos; }

// A dot counts only after the last slash or backslash: "C:\a.b\file" has no extension, while
// "file.txt" and ".cfg" have one.
bool hasExtension(const std::wstring& name) {
    const std::size_t dot = name.rfind(L'.');
    const std::size_t separator = name.find_last_of(L"\\/");
    return dot != std::wstring::npos && (separator == std::wstring::npos || dot > separator);
}

// A group entry lists every member's extensions in member order, a type entry lists its own, and
// an entry with neither lists none.
std::vector<std::string> extensionsOf(const FileDialog::tFilterEntry& entry) {
    if (entry.group == nullptr)
        return entry.type != nullptr ? entry.type->extensions : std::vector<std::string>{};
    std::vector<std::string> extensions;
    for (const GP::FileType* member : entry.group->members)
        extensions.insert(extensions.end(), member->extensions.begin(), member->extensions.end());
    return extensions;
}

}  // namespace

void FileDialog::setInitialPath(const std::wstring& path) {
    m_initialPath = path;
    // A path set here is taken as a file, not a folder.
    m_initialPathIsFolder = false;
}

std::int32_t FileDialog::buildFilters(std::int32_t kind) {
    m_filterEntries.clear();
    std::int32_t preselected = -1;
    // Only open dialogs get combined group entries; save dialogs list single types named in the
    // singular.
    const bool opening = kind == kOpen;
    // This group is not given an entry of its own in either pass; if it is allowed, it becomes the
    // single last entry.
    GP::FileTypeGroup* const allFiles = FileTypes::standardGroup(0);
    bool offersAllFiles = false;
    auto append = [this](GP::FileTypeGroup* group, GP::FileType* type, bool singular) {
        m_filterEntries.push_back(tFilterEntry{group, type, singular});
        return static_cast<std::int32_t>(m_filterEntries.size()) - 1;
    };

    // First pass, on open only: one entry per non-empty group. Its type is the first member, so a
    // chosen type equal to that member also preselects the group entry.
    for (GP::FileTypeGroup* group : m_allowedGroups) {
        if (group == allFiles) {
            offersAllFiles = true;
            continue;
        }
        if (!opening || group->members.empty())
            continue;
        const std::int32_t index = append(group, group->members.front(), false);
        if (m_preferredGroup == group || m_chosenType == group->members.front())
            preselected = index;
    }
    for (GP::FileTypeGroup* group : m_allowedGroups) {
        // Second pass: single types. On open, a group with one member is skipped because its group
        // entry already covers it. Groups A:[x,y] and B:[z] give A, B, x, y when opening and x, y,
        // z when saving.
        if (group == allFiles || (opening && group->members.size() == 1))
            continue;
        for (GP::FileType* type : group->members) {
            const std::int32_t index = append(nullptr, type, !opening);
            // A later match overrides an earlier one, so a chosen type selects its own entry (x at
            // 2) over its group's entry (A at 0).
            if (type == m_chosenType)
                preselected = index;
        }
    }
    if (offersAllFiles) {
        const std::int32_t index = append(allFiles, nullptr, false);
        if (m_preferredGroup == allFiles)
            preselected = index;
    }
    // -1 when no entry matched.
    return preselected;
}

FileDialog::tFilterList FileDialog::filterList() const {
    tFilterList list;
    bool defaultTaken = false;
    // An entry for type "Text" with txt and log gives the label "Texts (*.txt;*.log)" on open, and
    // the pattern "*.txt;*.log".
    for (const tFilterEntry& entry : m_filterEntries) {
        std::string label;
        if (entry.group != nullptr)
            label = entry.group->pluralName;
        else if (entry.type != nullptr)
            label = entry.singularName ? entry.type->name : entry.type->pluralName;
        std::string pattern;
        const std::vector<std::string> extensions = extensionsOf(entry);
        for (std::size_t i = 0; i < extensions.size(); ++i) {
            label += i == 0 ? " (*." : ";*.";
            pattern += i == 0 ? "*." : ";*.";
            label += extensions[i];
            pattern += extensions[i];
        }
        if (!extensions.empty()) {
            label += ")";
            // Only the first entry with extensions is considered. If its first extension is a
            // pattern such as "*", no default is set at all, because defaultTaken is still set.
            if (!defaultTaken && !isPattern(extensions.front()))
                list.defaultExtension = GP::utf8ToUtf16(extensions.front());
            defaultTaken = true;
        }
        list.text += GP::utf8ToUtf16(label);
        list.text += L'\0';
        list.text += GP::utf8ToUtf16(pattern);
        list.text += L'\0';
    }
    // The extra null ends the whole list.
    list.text += L'\0';
    return list;
}

void FileDialog::takeSaveAnswer(const std::wstring& name, std::uint32_t filterIndex) {
    m_path = name;
    m_chosenType = nullptr;
    // Index 0 or one past the entries leaves the chosen type null and the path exactly as typed.
    if (filterIndex == 0 || filterIndex > m_filterEntries.size())
        return;
    const tFilterEntry& entry = m_filterEntries[filterIndex - 1];
    m_chosenType = entry.type;
    // A name that already has an extension is kept as typed.
    if (hasExtension(name))
        return;
    // A group entry has no type, so the fallback from standardType(0) decides whether anything is
    // appended.
    const GP::FileType* type = entry.type != nullptr ? entry.type : FileTypes::standardType(0);
    // "All Files" has only the pattern "*", which is no extension to add.
    if (type != nullptr && !type->extensions.empty() && !isPattern(type->extensions.front()))
        m_path += L"." + GP::utf8ToUtf16(type->extensions.front());
}

}  // namespace VM::UIA
