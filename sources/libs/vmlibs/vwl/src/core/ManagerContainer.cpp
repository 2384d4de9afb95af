#include "vm/vwl/ManagerContainer.h"

#include "core/ResourceName.h"
#include "vm/gp/FileStream.h"
#include "vm/gp/Module.h"
#include "vm/gp/ResourceStream.h"
#include "vm/gp/Text.h"
#include "vm/uia/Picture.h"
#include "vm/vwl/Library.h"
#include "vm/vwl/StyleSheetManager.h"

#include <boost/filesystem.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace VM::VWL {
namespace {

const char* const kSkinSubfolders[] = {"pictures", "stylesheets", "fonts"};
const char* const kResourceTypes[] = {"PICTURE", "STYLESHEET", "TTFd"};

bool validKind(int kind) { return kind >= 0 && kind <= 2; }

// Only a folder counts as the skin folder: a plain file named "skin" would
// otherwise switch every resource to a place that holds none.
bool isSkinFolder(const boost::filesystem::path& candidate) {
    boost::system::error_code error;
    return boost::filesystem::is_directory(candidate, error);
}

// A copy of a picture's drawing properties (their copy constructor is for
// pictures and their kin only).
struct PropertiesCopy : UIA::PictureProperties {
    explicit PropertiesCopy(const UIA::PictureProperties& other) : UIA::PictureProperties(other) {}
};

}  // namespace

ManagerContainer::ManagerContainer() : m_styleSheets(std::make_unique<StyleSheetManager>(this)) {}

ManagerContainer::~ManagerContainer() {
    m_pictureCache.clear();
    m_fontCache.clear();
    m_skinFolder.clear();
    m_styleSheets.reset();
}

void ManagerContainer::resolveResourceMode() {
    m_resourceMode = ModeModule;
    if (!skinFolderEnabled())
        return;
    boost::filesystem::path candidate = boost::filesystem::path(GP::moduleFileName()).parent_path() / L"skin";
    if (!isSkinFolder(candidate)) {
        boost::system::error_code error;
        candidate = boost::filesystem::current_path(error) / L"skin";
        if (error || !isSkinFolder(candidate))
            return;
    }
    m_resourceMode = ModeSkinFolder;
    m_skinFolder = candidate.wstring();
}

std::shared_ptr<GP::Stream> ManagerContainer::getResourceStream(const std::string& name, int kind, bool report) {
    if (m_resourceMode == ModeUndecided)
        resolveResourceMode();
    if (m_resourceMode != ModeSkinFolder)
        return getStreamFromGPResources(name, kind, report);
    if (!validKind(kind))
        return nullptr;

    if (!DETAIL::isConfinedName(name)) {
        broadcastDiagnostic(
            "VWL::ManagerContainer::getResourceStream - refused resource name outside the skin folder: " + name);
        return nullptr;
    }
    std::string relative = name;
    std::replace(relative.begin(), relative.end(), '/', '\\');
    // A narrow path in the file-system code page, as the file APIs read it.
    const boost::filesystem::path path =
        boost::filesystem::path(m_skinFolder) / kSkinSubfolders[kind] / boost::filesystem::path(relative);

    auto stream = std::make_shared<GP::FileStream>();
    if (stream->fileStorage().open(path.wstring(), GP::IStorage::AccessRead, GP::FileStorage::NoLock))
        return stream;
    if (report) {
        broadcastDiagnostic(fmt::format("VWL::ManagerContainer::getResourceStream - can't find resource: {0}",
                                        GP::utf16ToUtf8(path.wstring())));
    }
    return nullptr;
}

std::shared_ptr<GP::Stream> ManagerContainer::getStreamFromGPResources(const std::string& name, int kind, bool report) {
    if (!validKind(kind))
        return nullptr;
    HINSTANCE module = nullptr;
    GP::moduleHandle(module);
    auto stream = std::make_shared<GP::ResourceStream>();
    if (stream->open(module, name.c_str(), kResourceTypes[kind]))
        return stream;
    if (report)
        broadcastDiagnostic("VWL::ManagerContainer::getStreamFromGPResources - can't load linked resource " + name);
    return nullptr;
}

UIA::Font* ManagerContainer::getFont(const UIA::FontDescription& description) {
    std::shared_ptr<UIA::Font>& entry = m_fontCache[description];
    if (!entry) {
        std::shared_ptr<UIA::Font> font;
        if (description.resourceId != 0 || (description.styleFlags & UIA::FontDescription::FamilyName) != 0) {
            font = std::make_shared<UIA::Font>(description);
        } else if (auto stream = getResourceStream(description.name, KindFont, true)) {
            font = std::make_shared<UIA::Font>(*stream, description);
        }
        // A font without glyphs is no font: the entry stays empty and is tried again.
        if (font && font->renderCache())
            entry = std::move(font);
    }
    return entry.get();
}

std::shared_ptr<UIA::Picture> ManagerContainer::loadPicture(const std::string& name,
                                                            const UIA::PictureProperties& properties, float scale) {
    std::shared_ptr<GP::Stream> stream = getResourceStream(name, KindPicture, scale == 1.0f);
    if (!stream)
        return nullptr;
    stream->setByteOrder(GP::Stream::NativeByteOrder);
    auto picture = std::make_shared<UIA::Picture>();
    if (!picture->load(*stream, 0, true)) {
        if (scale == 1.0f)
            broadcastDiagnostic("VWL::ManagerContainer::loadPicture - can't decode picture " + name);
        return nullptr;
    }
    picture->setFrameOrientation(properties.frameOrientation());
    picture->setFrameCount(properties.frameCount());
    picture->setFixedTop(std::lroundf(static_cast<float>(properties.fixedTop()) * scale));
    picture->setFixedBottom(std::lroundf(static_cast<float>(properties.fixedBottom()) * scale));
    picture->setFixedLeft(std::lroundf(static_cast<float>(properties.fixedLeft()) * scale));
    picture->setFixedRight(std::lroundf(static_cast<float>(properties.fixedRight()) * scale));
    picture->setFixedTopBottom((properties.fixedMarginFlags() & UIA::PictureProperties::kFixedTopBottom) != 0);
    picture->setFixedLeftRight((properties.fixedMarginFlags() & UIA::PictureProperties::kFixedLeftRight) != 0);
    picture->computePatchMasks();
    return picture;
}

ManagerContainer::tPictureKey ManagerContainer::pictureKey(const std::string& name,
                                                           const UIA::PictureProperties& properties) {
    return tPictureKey(name, properties.frameCount(), properties.fixedTop(), properties.fixedBottom(),
                       properties.fixedLeft(), properties.fixedRight(), properties.frameOrientation(),
                       properties.fixedMarginFlags());
}

std::shared_ptr<const UIA::Picture>
ManagerContainer::cachedPicture(const std::string& name, const UIA::PictureProperties& properties, float scale) {
    const std::string scaledName = UIA::scaledPictureName(name, scale);
    const tPictureKey key = pictureKey(scaledName, properties);
    if (auto cached = m_pictureCache.find(key); cached != m_pictureCache.end())
        return cached->second;
    std::shared_ptr<const UIA::Picture> picture = loadPicture(scaledName, properties, scale);
    // A failure is kept as null: a missing or broken picture is looked up and reported once.
    m_pictureCache.emplace(key, picture);
    return picture;
}

LazyPicture::tProvider ManagerContainer::pictureProvider(const std::string& name,
                                                         const UIA::PictureProperties& properties) {
    auto copy = std::make_shared<const PropertiesCopy>(properties);
    return [this, name, copy](float scale) { return cachedPicture(name, *copy, scale); };
}

}  // namespace VM::VWL
