#pragma once
// The page's reference pictures in docs/page: committed files that tests read and compare
// pixel for pixel (the fonts are carried and rasterised by the same FreeType build, so no
// tolerance). A picture that differs is written beside its reference as <name>.failed.png
// for a person to look at. Only tools/page-pictures.sh writes the references themselves,
// through a switch on the test program's command line.

#include "vm/uia/Picture.h"

#include <gtest/gtest.h>

#include <string>

namespace VM::TEST {

// The test program's switches, taken out of its arguments by its main before GoogleTest
// reads them: --write-page-references (from tools/page-pictures.sh) makes each picture its
// reference; --page-pictures=<folder> reads and writes the references there instead of
// docs/page.
constexpr const char* kWritePageReferencesSwitch = "--write-page-references";
constexpr const char* kPagePicturesSwitch = "--page-pictures=";
void takePageReferenceSwitches(int& argc, char** argv);

::testing::AssertionResult matchesPageReference(const UIA::Picture& picture, const std::string& name);

}  // namespace VM::TEST
