#pragma once
// Folds the convenience names of one parsed rule ("font-size", "image",
// "fixed", "relative-left" ...) into the values the widgets read ("font",
// "picture", "picture-displacement" ...).

#include "vm/vwl/StyleParser2.h"

#include <cstdint>
#include <functional>
#include <optional>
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
    // Asked for the bytes of each picture reference before it is made.
    using tCharge = std::function<bool(std::uint64_t bytes)>;

    // Without a container no font or picture can be made: those names are
    // then stored under their own names only.
    DeclarationFolder(ManagerContainer* container, tMissingFont missingFont);

    // Every declaration under its own name, in order, then the folded ones;
    // nothing once the charge for a picture reference is refused.
    std::optional<std::vector<StyleParser2::tDeclaration>>
    fold(const std::vector<StyleParser2::tDeclaration>& declarations, const tCharge& charge) const;

    // What a picture reference of this name holds: the provider's captured
    // name, its drawing properties and their blocks.
    static std::uint64_t pictureReferenceBytes(const std::string& name);

private:
    ManagerContainer* m_container;
    tMissingFont m_missingFont;
};

}  // namespace VM::VWL::DETAIL
