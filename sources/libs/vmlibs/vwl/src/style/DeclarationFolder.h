#pragma once
// Folds the convenience names of one parsed rule ("font-size", "image",
// "fixed", "relative-left" ...) into the values the widgets read ("font",
// "picture", "picture-displacement" ...).

#include "vm/vwl/StyleParser2.h"

#include <functional>
#include <string>
#include <vector>

namespace VM::VWL {
class ManagerContainer;
}

namespace VM::VWL::DETAIL {

class DeclarationFolder {
public:
    // Told the text of a font that could not be made; the default font stands in.
    using tMissingFont = std::function<void(const std::string& description)>;

    // Without a container no font or picture can be made: those names are
    // then stored under their own names only.
    DeclarationFolder(ManagerContainer* container, tMissingFont missingFont);

    // Every declaration under its own name, in order, then the folded ones.
    std::vector<StyleParser2::tDeclaration> fold(const std::vector<StyleParser2::tDeclaration>& declarations) const;

private:
    ManagerContainer* m_container;
    tMissingFont m_missingFont;
};

}  // namespace VM::VWL::DETAIL
