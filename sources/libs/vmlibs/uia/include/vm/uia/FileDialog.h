#pragma once
// The system's modal dialogs for opening a file, saving a file and choosing a
// folder, with filters made from the file-type registry.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace VM::GP {
struct FileType;
struct FileTypeGroup;
}  // namespace VM::GP

namespace VM::UIA {

class WindowBase;

class FileDialog {
public:
    enum eKind : std::int32_t { kOpen = 0, kSave = 1, kChooseFolder = 2 };

    struct tFilterEntry {
        GP::FileTypeGroup* group;  // set for an entry that stands for a whole group
        GP::FileType* type;
        bool singularName;
    };

    // The filter list as the dialog takes it: label and pattern of each entry,
    // each NUL-terminated, then an empty string.
    struct tFilterList {
        std::wstring text;
        std::wstring defaultExtension;  // empty: none
    };

    void setTitle(const std::string& title) { m_title = title; }
    // The path also fills the file-name field.
    void setInitialPath(const std::wstring& path);
    void setAllowedGroups(std::vector<GP::FileTypeGroup*> groups) { m_allowedGroups = std::move(groups); }
    void setPreferredGroup(GP::FileTypeGroup* group) { m_preferredGroup = group; }
    void setChosenType(GP::FileType* type) { m_chosenType = type; }
    void setAllowNewFolder(bool allow) { m_allowNewFolder = allow; }

    // True when the user confirmed; the answer is then in path() and, when
    // saving, chosenType(). A save whose added extension names an existing
    // file asks before replacing it, and shows the dialog again on "No".
    // Any other kind than the three answers false.
    bool run(std::int32_t kind, WindowBase* owner);

    // Rebuilds the entries for opening or saving; the index of the entry to
    // preselect, -1 for none.
    std::int32_t buildFilters(std::int32_t kind);
    tFilterList filterList() const;
    // Takes what a confirmed save dialog answered: the name and the 1-based
    // filter index (0 for none). A name without extension gets the chosen
    // type's first one; an index the entries do not have chooses nothing.
    void takeSaveAnswer(const std::wstring& name, std::uint32_t filterIndex);

    const std::wstring& path() const { return m_path; }
    std::int32_t kind() const { return m_kind; }
    GP::FileType* chosenType() const { return m_chosenType; }
    const std::vector<tFilterEntry>& filterEntries() const { return m_filterEntries; }

private:
    bool runFileDialog(void* owner);
    bool runFolderDialog(void* owner);

    std::wstring m_path;
    std::wstring m_initialPath;
    std::int32_t m_kind = kOpen;
    bool m_initialPathIsFolder = false;
    std::vector<GP::FileTypeGroup*> m_allowedGroups;
    std::vector<tFilterEntry> m_filterEntries;
    GP::FileTypeGroup* m_preferredGroup = nullptr;
    GP::FileType* m_chosenType = nullptr;
    bool m_allowNewFolder = true;
    std::string m_title;
};

}  // namespace VM::UIA
