/*
 * Gives each test its own empty folder in the system temporary folder, named by process id and a
 * per-process counter, and deletes it with everything in it when the object is destroyed; file,
 * write and read take UTF-8 relative names and resolve them under that folder, and write makes any
 * folders between.
 */
#pragma once
// A fresh folder under the temporary folder, removed with everything in it.

#include <process.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace VM::GP::Testing {

class TempFolder {
public:
    TempFolder() {
        // The counter is shared by every instance in the process and pairs with the process id
        // from the Windows CRT's _getpid, so folders never repeat a name: process 1234 makes
        // q7_tests-1234-0, then q7_tests-1234-1.
        static std::atomic<int> counter{0};
        m_path = std::filesystem::temp_directory_path() /
                 ("q7_tests-" + std::to_string(_getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(m_path);
    }
    // Copying is refused, since two objects would each remove the same folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        // The error_code overload of remove_all reports failure there instead of throwing, so a
        // folder that cannot be removed does not throw from the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    const std::filesystem::path& path() const { return m_path; }
    // A UTF-8 name, with '/' between folders.
    std::wstring file(const std::string& name) const { return (m_path / std::filesystem::u8path(name)).wstring(); }

    // Makes the folders on the way.
    std::wstring write(const std::string& name, const std::string& bytes) const {
        const std::filesystem::path file = m_path / std::filesystem::u8path(name);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file.wstring();
    }

    // A missing file opens no stream, and the string comes back empty.
    std::string read(const std::string& name) const {
        std::ifstream in(m_path / std::filesystem::u8path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path m_path;
};

}  // namespace VM::GP::Testing
