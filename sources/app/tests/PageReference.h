#pragma once
// The page's reference pictures in docs/page: committed files that tests read and compare
// pixel for pixel (the fonts are carried and rasterised by the same FreeType build, so no
// tolerance). A picture that differs is written beside its reference as <name>.failed.png
// for a person to look at. Only tools/page-pictures.sh writes the references themselves.

#include "vm/uia/Picture.h"

#include <gtest/gtest.h>

#include <string>

namespace VM::TEST {

// Set (to anything but empty) by tools/page-pictures.sh: the picture becomes the reference.
constexpr const char* kWritePageReferencesVariable = "Q7_WRITE_PAGE_REFERENCES";

::testing::AssertionResult matchesPageReference(const UIA::Picture& picture, const std::string& name);

}  // namespace VM::TEST
