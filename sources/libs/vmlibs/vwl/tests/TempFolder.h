/*
 * Creates a uniquely named folder under the system temporary folder and deletes it with all its
 * contents when the object dies, so a test's files vanish with it. Each name joins the process id
 * with a per-process counter, so parallel test processes and several objects in one process never
 * share a folder. write puts a file anywhere beneath it.
 */
#pragma once
// A fresh folder under the temporary folder, removed with everything in it.

#include <process.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace VM::VWL::Testing {

class TempFolder {
public:
    TempFolder() {
        // The counter is atomic, so threads that create folders at once still get distinct
        // numbers.
        static std::atomic<int> counter{0};
        m_path = std::filesystem::temp_directory_path() /
                 ("vwl_tests-" + std::to_string(_getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(m_path);
    }
    // Copies are deleted so that only one object removes the folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        // The error-code overload keeps the destructor from throwing when removal fails.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    const std::filesystem::path& path() const { return m_path; }

    // Makes the folders on the way.
    std::filesystem::path write(const std::string& name, const std::string& bytes) const {
        const std::filesystem::path file = m_path / std::filesystem::u8path(name);
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, so the bytes are written
        // before the path is returned.
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

private:
    std::filesystem::path m_path;
};

}  // namespace VM::VWL::Testing
