// The skin folder beside the program comes before the one in the current
// directory. Only a copy of this program in a clean folder can show it: the
// test runs such a copy on one test that is otherwise left out.

#include "ProgramRun.h"
#include "TempFolder.h"

#include "vm/gp/Module.h"
#include "vm/vwl/Library.h"
#include "vm/vwl/ManagerContainer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace VM::VWL {
namespace {

const wchar_t* const kChildArguments =
    L"--gtest_filter=SkinBesideProgramTest.DISABLED_CopyTakesTheSkinBesideIt --gtest_also_run_disabled_tests";

TEST(SkinBesideProgramTest, TheSkinFolderBesideTheProgramComesBeforeTheCurrentDirectory) {
    GP::Testing::TempFolder folder;
    const std::filesystem::path program = folder.path() / "copy.exe";
    std::filesystem::copy_file(GP::moduleFileName(), program);
    folder.write("skin/stylesheets/beside.txt", "A { a: 1 }");
    folder.write("current/skin/stylesheets/current.txt", "A { a: 1 }");

    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(folder.path() / "current");
    const UIA::Testing::ProgramRun run =
        UIA::Testing::runProgram(program.wstring(), kChildArguments, UIA::Testing::kProgramWaitMilliseconds);
    std::filesystem::current_path(saved);

    EXPECT_TRUE(run.exitedWith(0));
    // The copy leaves this behind only when its test ran to the end.
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "child-ran"));
}

TEST(SkinBesideProgramTest, DISABLED_CopyTakesTheSkinBesideIt) {
    const std::filesystem::path beside = std::filesystem::path(GP::moduleFileName()).parent_path();
    setSkinFolderEnabled(true);
    ManagerContainer container;
    EXPECT_TRUE(container.getResourceStream("beside.txt", ManagerContainer::KindStyleSheet, false));
    EXPECT_EQ(ManagerContainer::ModeSkinFolder, container.resourceMode());
    EXPECT_EQ((beside / "skin").wstring(), container.skinFolder());
    EXPECT_FALSE(container.getResourceStream("current.txt", ManagerContainer::KindStyleSheet, false));
    setSkinFolderEnabled(false);
    std::ofstream(beside / "child-ran") << "ran";
}

}  // namespace
}  // namespace VM::VWL
