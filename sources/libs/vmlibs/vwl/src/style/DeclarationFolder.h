#pragma once
// Folds the convenience names of one parsed rule ("font-size", "image",
// "fixed", "relative-left" ...) into the values the widgets read ("font",
// "picture", "picture-displacement" ...).

#include "vm/vwl/StyleParser2.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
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
    // nothing once the charge for a picture reference is refused. Rules that
    // name one text (a constant's) with the same drawing properties share one
    // picture reference, made and charged once.
    std::optional<std::vector<StyleParser2::tDeclaration>>
    fold(const std::vector<StyleParser2::tDeclaration>& declarations, const tCharge& charge) const;

    // What a picture reference of this name holds: the provider's captured
    // name, its drawing properties and their blocks.
    static std::uint64_t pictureReferenceBytes(const std::string& name);

private:
    // The name's text (by its place: each text value is one shared block),
    // frame count, fixed top, bottom, left, right, frame orientation and flags.
    using tPictureKey = std::tuple<const std::string*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                   std::int32_t, std::int32_t, std::uint32_t>;

    ManagerContainer* m_container;
    tMissingFont m_missingFont;
    // Valid while the folded rules' texts live: the folder goes with the parse.
    mutable std::map<tPictureKey, LazyPicture> m_pictures;
};

}  // namespace VM::VWL::DETAIL
