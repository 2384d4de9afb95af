/*
 * Runs the native file dialogs for FileDialog: an open or save dialog through the common dialog
 * functions, or a folder browser through the shell. run resets the result and picks the dialog. A
 * save can add an extension through takeSaveAnswer; the save loop reopens the dialog while that
 * path names an existing file the user refuses to replace. m_path holds the chosen path on success
 * and is empty after a cancel.
 */
#include "vm/uia/FileDialog.h"

#include "vm/gp/MessageBox.h"
#include "vm/gp/Module.h"
#include "vm/gp/Text.h"
#include "window/win32/WindowImplWin32.h"

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

namespace VM::UIA {

namespace {

// Size in characters of every path buffer here, counting the terminating null.
constexpr std::size_t kPathCapacity = MAX_PATH;
constexpr DWORD kOpenFlags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_LONGNAMES;
constexpr DWORD kSaveFlags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT | OFN_LONGNAMES;

// An empty string becomes null so the dialog uses its own default.
const wchar_t* orNull(const std::wstring& text) { return text.empty() ? nullptr : text.c_str(); }

std::wstring currentDirectory() {
    wchar_t buffer[kPathCapacity];
    const DWORD length = GetCurrentDirectoryW(kPathCapacity, buffer);
    // Zero means failure, and a length at or above the buffer's size is the size the path would
    // need, so both give an empty folder.
    return length == 0 || length >= kPathCapacity ? std::wstring() : std::wstring(buffer, length);
}

// The dialog asked about the name the user typed; the extension we added may
// name a file that exists, and replacing it needs the user's word as well.
bool mayReplace(const std::wstring& path, const std::string& title) {
    // A name that does not exist needs no confirmation.
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return true;
    const std::size_t separator = path.find_last_of(L"\\/");
    const std::string name = GP::utf16ToUtf8(separator == std::wstring::npos ? path : path.substr(separator + 1));
    const std::string question = name + " already exists.\nDo you want to replace it?";
    // The default answer is No, so pressing Enter keeps the existing file.
    return GP::messageBox(question.data(), question.size(), GP::MessageBoxButtons::YesNo, GP::MessageBoxAnswer::No,
                          GP::MessageBoxIcon::Warning,
                          title.empty() ? nullptr : title.c_str()) == GP::MessageBoxAnswer::Yes;
}

int CALLBACK selectStartFolder(HWND dialog, UINT message, LPARAM, LPARAM start) {
    // BFFM_INITIALIZED arrives once the browser is ready; TRUE says start holds a path string, not
    // an item list.
    if (message == BFFM_INITIALIZED)
        SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, start);
    return 0;
}

}  // namespace

bool FileDialog::run(std::int32_t kind, WindowBase* owner) {
    // An unknown kind leaves path and kind as they were.
    if (kind != kOpen && kind != kSave && kind != kChooseFolder)
        return false;
    m_path.clear();
    m_kind = kind;
    HWND ownerWindow = DETAIL::WindowImplWin32::hwndOf(owner);
    return kind == kChooseFolder ? runFolderDialog(ownerWindow) : runFileDialog(ownerWindow);
}

bool FileDialog::runFileDialog(void* owner) {
    std::wstring file(kPathCapacity, L'\0');
    std::wstring initialFolder;
    if (m_initialPath.empty()) {
        initialFolder = currentDirectory();
    } else if (m_initialPath.size() < kPathCapacity) {
        initialFolder = m_initialPath;
        if (!m_initialPathIsFolder)
            file.replace(0, m_initialPath.size(), m_initialPath);
    }
    const std::int32_t preselected = buildFilters(m_kind);
    const tFilterList filters = filterList();
    const std::wstring title = GP::utf8ToUtf16(m_title);
    HINSTANCE instance = nullptr;
    GP::moduleHandle(instance);

    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = static_cast<HWND>(owner);
    dialog.hInstance = instance;
    dialog.lpstrFilter = filters.text.c_str();
    // nFilterIndex counts from one and buildFilters from zero, so a preselected filter 0 becomes
    // index 1.
    dialog.nFilterIndex = static_cast<DWORD>(preselected + 1);
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = kPathCapacity;
    dialog.lpstrInitialDir = orNull(initialFolder);
    dialog.lpstrTitle = orNull(title);
    dialog.lpstrDefExt = orNull(filters.defaultExtension);
    dialog.Flags = m_kind == kSave ? kSaveFlags : kOpenFlags;

    for (;;) {
        const BOOL confirmed = m_kind == kSave ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
        // Reset every round; takeSaveAnswer may set it for the answer it takes.
        m_chosenType = nullptr;
        if (!confirmed) {
            m_path.clear();
            return false;
        }
        // Stops at the first null, dropping the buffer's unused tail.
        const std::wstring answer = file.c_str();
        if (m_kind == kOpen) {
            m_path = answer;
            return true;
        }
        takeSaveAnswer(answer, dialog.nFilterIndex);
        // When the path is unchanged, the dialog's own overwrite prompt has already asked.
        if (m_path == answer || mayReplace(m_path, m_title))
            return true;
        // Asked again with what the user typed and the filter they chose.
    }
}

bool FileDialog::runFolderDialog(void* owner) {
    m_chosenType = nullptr;
    std::wstring start = m_initialPath;
    // Drops a trailing backslash; a path of one character stays as it is.
    if (start.size() > 1 && start.back() == L'\\')
        start.pop_back();
    // One character more than kPathCapacity and zeroed, so a start path cut to kPathCapacity
    // characters still ends in a null.
    wchar_t buffer[kPathCapacity + 1] = {};
    start.copy(buffer, kPathCapacity);
    const std::wstring title = GP::utf8ToUtf16(m_title);

    BROWSEINFOW browse = {};
    browse.hwndOwner = static_cast<HWND>(owner);
    browse.pszDisplayName = buffer;
    browse.lpszTitle = orNull(title);
    browse.ulFlags = BIF_NEWDIALOGSTYLE | (m_allowNewFolder ? 0 : BIF_NONEWFOLDERBUTTON);
    // Without a start folder no callback is set, and the browser opens at its default.
    if (buffer[0] != L'\0') {
        browse.lpfn = &selectStartFolder;
        browse.lParam = reinterpret_cast<LPARAM>(buffer);
    }
    PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&browse);
    if (item == nullptr)
        return false;
    // Fails for items with no file system path, which leaves m_path empty as run cleared it.
    const bool found = SHGetPathFromIDListW(item, buffer) != FALSE;
    IMalloc* allocator = nullptr;
    // The item list is freed with the shell's allocator whether or not it had a path.
    if (SUCCEEDED(SHGetMalloc(&allocator))) {
        allocator->Free(item);
        allocator->Release();
    }
    if (found)
        m_path = buffer;
    return found;
}

}  // namespace VM::UIA
