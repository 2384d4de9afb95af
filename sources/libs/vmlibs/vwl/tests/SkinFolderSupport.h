#pragma once
// Helpers of the skin-folder tests: a module resource's bytes, to put into a
// skin, and a fixture whose current directory is a clean temporary folder.

#include "StyleTestSupport.h"
#include "TempFolder.h"

#include "vm/gp/Module.h"
#include "vm/gp/ResourceStream.h"
#include "vm/gp/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace VM::VWL::Testing {

// The bytes of a resource of the test program, or nothing.
inline std::string moduleResource(const char* name, const char* type) {
    HINSTANCE module = nullptr;
    GP::moduleHandle(module);
    GP::ResourceStream stream;
    if (!stream.open(module, name, type))
        return {};
    GP::IStorage& storage = stream.resourceStorage();
    storage.seek64(0, GP::IStorage::FromEnd);
    std::string bytes(static_cast<std::size_t>(storage.tell64()), '\0');
    storage.seek64(0, GP::IStorage::FromStart);
    bytes.resize(storage.read(bytes.data(), bytes.size()));
    return bytes;
}

// A skin folder in the current directory of a clean temporary folder.
class SkinFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedDirectory = std::filesystem::current_path();
        std::filesystem::current_path(m_folder.path());
        setSkinFolderEnabled(true);
    }
    void TearDown() override {
        setSkinFolderEnabled(false);
        std::filesystem::current_path(m_savedDirectory);
    }
    std::string skinPath(const std::string& name) {
        return GP::utf16ToUtf8((m_folder.path() / "skin" / std::filesystem::path(name).make_preferred()).wstring());
    }

    GP::Testing::TempFolder m_folder;
    std::filesystem::path m_savedDirectory;
    DiagnosticsRecorder m_diagnostics;
};

// A skin folder, with the bytes of the test module's font at hand to put in it.
class SkinFontFolderTest : public SkinFolderTest {
protected:
    void SetUp() override {
        SkinFolderTest::SetUp();
        m_font = moduleResource("SANS.TTF", "TTFd");
        ASSERT_FALSE(m_font.empty());
    }
    std::string m_font;
};

}  // namespace VM::VWL::Testing
