/*
 * Walks one rule's declarations and copies each one unchanged into the result. Along the way it
 * gathers the convenience properties into a font description, two picture folds (image and dye
 * mask) with their frame counts and fixed margins, and two offsets. After the walk it appends the
 * folded values. Picture references are cached in m_pictures and charged through the caller's
 * callback before they are made. The displacements follow, and then a font from the container,
 * which falls back to the default font after the missing-font callback. A refused charge abandons
 * the whole rule.
 */
#include "style/DeclarationFolder.h"

#include "style/StyleMemory.h"
#include "vm/uia/Font.h"
#include "vm/uia/PictureProperties.h"
#include "vm/vwl/Library.h"
#include "vm/vwl/ManagerContainer.h"
#include "vm/vwl/PropertyNames.h"

#include <fmt/format.h>

#include <optional>

namespace VM::VWL::DETAIL {
namespace {

namespace Names = PropertyNames;
using tValue = StyleParser2::tPropertyValue;

bool unitIs(const tValue& value, Property::eUnit a, Property::eUnit b) { return value.unit == a || value.unit == b; }

// Only the integer kind is folded: a fractional number for a folded name
// is kept under its own name and folds nothing.
std::optional<std::int32_t> integer(const tValue& value, Property::eUnit a, Property::eUnit b) {
    // The unit is checked first, so a number in any other unit folds nothing.
    if (!unitIs(value, a, b))
        return std::nullopt;
    if (const std::int32_t* number = std::get_if<std::int32_t>(&value.value))
        return *number;
    return std::nullopt;
}

const std::string* text(const tValue& value, Property::eUnit a, Property::eUnit b) {
    // The pointer refers into the declaration's value, so it stays valid only as long as the
    // declarations passed to fold.
    const StyleText* held = unitIs(value, a, b) ? std::get_if<StyleText>(&value.value) : nullptr;
    return held ? &held->str() : nullptr;
}

// A copyable picture-property record (the library's own copy is for its kin).
struct PictureRecord : UIA::PictureProperties {
    // Sets all four margins and both fixed flags. Because declarations are handled in order,
    // "fixed" overrides earlier per-side margins, and later per-side ones override it.
    void setAllFixed(std::int32_t margin) {
        setFixedTop(margin);
        setFixedBottom(margin);
        setFixedLeft(margin);
        setFixedRight(margin);
        setFixedTopBottom(true);
        setFixedLeftRight(true);
    }
};

struct PictureFold {
    // Once set, the fold is stored even when no name is held, which gives an empty picture.
    bool seen = false;
    // The declaration's own text, alive while the rule is folded: not copied.
    const std::string* name = nullptr;
    PictureRecord properties;
};

struct Offset {
    bool seen = false;
    GP::Point point{0, 0};
};

// Names the font by its name, or by its resource id when it has none, for the missing-font report.
std::string describe(const UIA::FontDescription& description) {
    if (!description.name.empty())
        return fmt::format("{} ({} px, style {})", description.name, description.size, description.styleFlags);
    return fmt::format("resource {} ({} px, style {})", description.resourceId, description.size,
                       description.styleFlags);
}

}  // namespace

DeclarationFolder::DeclarationFolder(ManagerContainer* container, tMissingFont missingFont)
    : m_container(container), m_missingFont(std::move(missingFont)) {}

// Adds two heap copies of the name's text to the fixed sizes of the provider, its captured state
// and the properties block. Only the text part grows with the name.
std::uint64_t DeclarationFolder::pictureReferenceBytes(const std::string& name) {
    // The shared provider, its function's own block (the container, the name
    // and the shared properties) and the properties' block.
    const std::uint64_t provider = kSharedBlockBytes + sizeof(LazyPicture::tProvider) + kHeapBlockBytes +
                                   sizeof(void*) + sizeof(std::string) + 2 * sizeof(void*);
    // The provider keeps one copy of the name, and making it copies the name
    // once more on the way: measured under Wine, a reference of a long name
    // leaves about one and a half copies on the heap. Charged as two.
    return provider + 2 * textHeapBytes(name.size()) + kSharedBlockBytes + sizeof(UIA::PictureProperties);
}

std::optional<std::vector<StyleParser2::tDeclaration>>
DeclarationFolder::fold(const std::vector<StyleParser2::tDeclaration>& declarations, const tCharge& charge) const {
    // Resource 1, size 12, no name and no style flags are the defaults. They are also the values
    // that mean no font was folded.
    UIA::FontDescription font;
    font.resourceId = 1;
    font.size = 12;
    font.engine = defaultFontDescription().engine;
    bool familyName = false;
    PictureFold picture, dyeMask;
    Offset pictureOffset, textOffset;

    std::vector<StyleParser2::tDeclaration> stored;
    // At most five folded declarations are appended: picture, dye mask picture, two displacements
    // and font. Reserving for them avoids regrowing the vector.
    stored.reserve(declarations.size() + 5);
    for (const StyleParser2::tDeclaration& declaration : declarations) {
        const GP::Identifier key = declaration.key;
        const tValue& value = declaration.value;
        if (key == Names::fontSize) {
            if (auto size = integer(value, Property::UnitNone, Property::UnitPixels))
                font.size = *size;
        } else if (key == Names::fontHinting) {
            const bool* flag = std::get_if<bool>(&value.value);
            // Hinting both sets and clears its flag, so the last hinting declaration wins.
            if (flag && value.unit == Property::UnitBool)
                font.styleFlags = *flag ? (font.styleFlags | UIA::FontDescription::Hinting)
                                        : (font.styleFlags & ~UIA::FontDescription::Hinting);
        } else if (key == Names::fontStyle) {
            // Styles only accumulate. "bold" then "italic" gives 1 | 2 = 3, an unknown word adds
            // 0, and nothing clears a flag.
            if (const std::string* word = text(value, Property::UnitWord, Property::UnitWord))
                font.styleFlags |= Names::fontStyleFlag(*word);
        } else if (key == Names::fontResid) {
            if (auto id = integer(value, Property::UnitNone, Property::UnitNone))
                font.resourceId = *id;
        } else if (key == Names::fontName || key == Names::fontFamily) {
            // A font name needs the URL unit, while a family takes a word or no unit. The last of
            // either kind wins, and it decides whether the family flag is added later.
            const bool family = key == Names::fontFamily;
            const std::string* name = family ? text(value, Property::UnitNone, Property::UnitWord)
                                             : text(value, Property::UnitURL, Property::UnitURL);
            if (name) {
                font.name = *name;
                familyName = family;
            }
        } else if (key == Names::image || key == Names::dyeMask) {
            PictureFold& target = key == Names::image ? picture : dyeMask;
            // "no" marks the fold as seen with no name, so an empty picture is stored for this
            // rule.
            if (value.isNo()) {
                target.seen = true;
                target.name = nullptr;
            } else if (const std::string* name = text(value, Property::UnitURL, Property::UnitURL)) {
                target.seen = true;
                target.name = name;
            }
        } else if (key == Names::animations) {
            if (auto count = integer(value, Property::UnitNone, Property::UnitNone))
                picture.properties.setFrameCount(*count);
        } else if (key == Names::dyeMaskAnimations) {
            if (auto count = integer(value, Property::UnitNone, Property::UnitNone))
                dyeMask.properties.setFrameCount(*count);
        } else if (key == Names::fixed) {
            if (auto margin = integer(value, Property::UnitNone, Property::UnitPixels)) {
                picture.properties.setAllFixed(*margin);
                dyeMask.properties.setAllFixed(*margin);
            }
        } else if (key == Names::fixedTop || key == Names::fixedBottom) {
            if (auto margin = integer(value, Property::UnitNone, Property::UnitPixels)) {
                // Top and bottom margins go to both the image and the dye mask record, and the
                // pair is marked fixed.
                for (PictureRecord* record : {&picture.properties, &dyeMask.properties}) {
                    key == Names::fixedTop ? record->setFixedTop(*margin) : record->setFixedBottom(*margin);
                    record->setFixedTopBottom(true);
                }
            }
        } else if (key == Names::fixedLeft || key == Names::fixedRight) {
            if (auto margin = integer(value, Property::UnitNone, Property::UnitPixels)) {
                for (PictureRecord* record : {&picture.properties, &dyeMask.properties}) {
                    key == Names::fixedLeft ? record->setFixedLeft(*margin) : record->setFixedRight(*margin);
                    record->setFixedLeftRight(true);
                }
            }
        } else if (key == Names::relativeLeft || key == Names::relativeTop || key == Names::foregroundRelativeLeft ||
                   key == Names::foregroundRelativeTop) {
            // An unset coordinate stays 0. For example, "relative-left: 5" alone stores the
            // displacement (5, 0).
            if (auto offset = integer(value, Property::UnitNone, Property::UnitPixels)) {
                const bool forText = key == Names::foregroundRelativeLeft || key == Names::foregroundRelativeTop;
                Offset& target = forText ? textOffset : pictureOffset;
                target.seen = true;
                (key == Names::relativeLeft || key == Names::foregroundRelativeLeft ? target.point.x : target.point.y) =
                    *offset;
            }
        }
        // Every declaration is stored under its own name, folded or not, so the folded values
        // follow all originals in order.
        stored.push_back(declaration);
    }

    const auto store = [&](GP::Identifier key, StyleParser2::tValue value, Property::eUnit unit) {
        stored.push_back(StyleParser2::tDeclaration{StyleParser2::tPropertyValue{std::move(value), unit}, key});
    };
    for (auto [fold, key] :
         {std::make_pair(&picture, Names::picture), std::make_pair(&dyeMask, Names::dyeMaskPicture)}) {
        if (!fold->seen)
            continue;
        // An empty or "no" picture is stored even without a container, since it needs no provider.
        if (!fold->name || fold->name->empty()) {
            store(key, LazyPicture(), Property::UnitPicture);
        } else if (m_container) {
            const UIA::PictureProperties& properties = fold->properties;
            // The key holds the name's address, not its text. Two rules share one reference only
            // when they point at the same text block and have equal properties.
            const tPictureKey pictureKey(fold->name, properties.frameCount(), properties.fixedTop(),
                                         properties.fixedBottom(), properties.fixedLeft(), properties.fixedRight(),
                                         properties.frameOrientation(), properties.fixedMarginFlags());
            auto made = m_pictures.find(pictureKey);
            if (made == m_pictures.end()) {
                // Only a new key is charged. A refusal drops the whole rule, but references made
                // earlier stay cached.
                if (!charge(pictureReferenceBytes(*fold->name)))
                    return std::nullopt;
                made = m_pictures.emplace(pictureKey, LazyPicture(*m_container, *fold->name, properties)).first;
            }
            store(key, made->second, Property::UnitPicture);
        }
    }
    if (pictureOffset.seen)
        store(Names::pictureDisplacement, pictureOffset.point, Property::UnitPoint);
    if (textOffset.seen)
        store(Names::textDisplacement, textOffset.point, Property::UnitPoint);

    const bool named = !font.name.empty();
    // When nothing differs from the defaults, no font is stored. For example, "font-size: 12"
    // alone folds nothing.
    if (named || font.resourceId != 1 || font.size != 12 || font.styleFlags != 0) {
        if (named) {
            // A name takes precedence over a resource, so the resource id is cleared.
            font.resourceId = 0;
            if (familyName)
                font.styleFlags |= UIA::FontDescription::FamilyName;
        }
        if (m_container) {
            const UIA::Font* made = m_container->getFont(font);
            // Measuring and drawing need a font: a missing one is replaced by the default.
            if (!made) {
                if (m_missingFont)
                    m_missingFont(describe(font));
                // If even the default font cannot be made, no font declaration is stored.
                made = m_container->getFont(defaultFontDescription());
            }
            if (made)
                store(Names::font, made, Property::UnitFont);
        }
    }
    return stored;
}

}  // namespace VM::VWL::DETAIL
