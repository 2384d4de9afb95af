#include "vm/vwl/ManagerContainer.h"

#include "core/ResourceName.h"
#include "vm/gp/FileStream.h"
#include "vm/gp/Log.h"
#include "vm/gp/Module.h"
#include "vm/gp/ResourceStream.h"
#include "vm/gp/Text.h"
#include "vm/uia/InputBudget.h"
#include "vm/uia/Picture.h"
#include "vm/vwl/Library.h"
#include "vm/vwl/StyleSheetManager.h"

#include <boost/filesystem.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace VM::VWL {
namespace {

const char* const kSkinSubfolders[] = {"pictures", "stylesheets", "fonts"};
const char* const kResourceTypes[] = {"PICTURE", "STYLESHEET", "TTFd"};

const char* const kResourceLogChannel = "+VWL.Resources";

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
    m_pictureFiles.clear();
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
    const UIA::InputMeter::tClock& clock = skinWorkClock();
    m_skinMeter = std::make_shared<UIA::InputMeter>(
        UIA::InputBudget::kSkinMemoryBytes, UIA::InputBudget::kSkinWorkUnits, UIA::InputBudget::kSkinWorkNanoseconds,
        clock ? clock : &UIA::InputMeter::steadyNanoseconds);
    m_records = MemoryAccount(m_skinMeter);
}

const std::shared_ptr<UIA::InputMeter>& ManagerContainer::skinMeter() {
    if (m_resourceMode == ModeUndecided)
        resolveResourceMode();
    return m_skinMeter;
}

ManagerContainer::tOpenedResource ManagerContainer::openResource(const std::string& name, int kind, bool report) {
    tOpenedResource opened;
    // Each look-up in the folder costs the file system's time, found or not.
    const std::shared_ptr<UIA::InputMeter>& meter = skinMeter();
    const UIA::InputMeter::WorkTime time(meter.get());
    if (meter && !chargeLookUp(*meter, name, kind)) {
        refuseOnce("VWL::ManagerContainer::openResource - the skin's work budget is spent: no more of its files are "
                   "looked up");
        opened.refused = true;
        return opened;
    }
    opened.stream = resourceStream(name, kind, report, &opened.refused);
    if (!opened.stream)
        return opened;
    GP::FileIdentity identity;
    if (auto file = std::dynamic_pointer_cast<GP::FileStream>(opened.stream);
        file && file->fileStorage().identity(identity))
        opened.key = fmt::format("file:{0}:{1:x}:{2:x}", kind, identity.volume, identity.index);
    else
        opened.key = fmt::format("resource:{0}:{1}", kind, DETAIL::resourceKey(name));
    return opened;
}

bool ManagerContainer::chargeLookUp(UIA::InputMeter& meter, const std::string& name, int kind) {
    std::uint64_t entries = 0;
    // A name that would leave the folder or open a device is refused unopened.
    if (validKind(kind) && DETAIL::isConfinedName(name) && !DETAIL::namesDevice(name)) {
        std::string relative = name;
        std::replace(relative.begin(), relative.end(), '/', '\\');
        boost::filesystem::path folder = boost::filesystem::path(m_skinFolder) / kSkinSubfolders[kind];
        std::vector<boost::filesystem::path> folders{m_skinFolder, folder};
        for (const boost::filesystem::path& part : boost::filesystem::path(relative).parent_path()) {
            // "." and an empty name between two separators stay in the folder.
            if (!part.empty() && part != ".")
                folders.push_back(folder /= part);
        }
        for (const boost::filesystem::path& each : folders) {
            const auto known = m_folderEntries.find(each.wstring());
            if (known != m_folderEntries.end()) {
                entries += known->second;
                continue;
            }
            // Each read of the listing is charged before it: the opening with
            // the first entry, then each next one.
            std::uint64_t listed = 0;
            boost::system::error_code error;
            if (!meter.chargeWork(UIA::InputBudget::kSkinFolderEntryWork))
                return false;
            for (boost::filesystem::directory_iterator entry(each, error), end; !error && entry != end;
                 entry.increment(error)) {
                if (!meter.chargeWork(UIA::InputBudget::kSkinFolderEntryWork))
                    return false;
                ++listed;
            }
            // Unremembered past the skin's memory: listed again, and charged again, next time.
            if (m_records.charge(each.size() * sizeof(wchar_t) + 96))
                m_folderEntries.emplace(each.wstring(), listed);
            entries += listed;
        }
    }
    return meter.chargeWork(UIA::InputBudget::kSkinNameWork + entries * UIA::InputBudget::kSkinNameEntryWork);
}

std::shared_ptr<GP::Stream> ManagerContainer::getResourceStream(const std::string& name, int kind, bool report) {
    return resourceStream(name, kind, report, nullptr);
}

std::shared_ptr<GP::Stream> ManagerContainer::resourceStream(const std::string& name, int kind, bool report,
                                                             bool* refused) {
    if (m_resourceMode == ModeUndecided)
        resolveResourceMode();
    if (m_resourceMode != ModeSkinFolder)
        return getStreamFromGPResources(name, kind, report);
    if (!validKind(kind))
        return nullptr;

    if (!DETAIL::isConfinedName(name)) {
        refuseOnce("VWL::ManagerContainer::getResourceStream - refused resource name outside the skin folder: " + name);
        return nullptr;
    }
    return openSkinFile(name, kind, report, refused);
}

std::shared_ptr<GP::Stream> ManagerContainer::openSkinFile(const std::string& name, int kind, bool report,
                                                           bool* refused) {
    // Opening such a name would open the device itself, and reading it may never end.
    if (DETAIL::namesDevice(name)) {
        refuseOnce("VWL::ManagerContainer::getResourceStream - refused resource name of a device: " + name);
        return nullptr;
    }
    std::string relative = name;
    std::replace(relative.begin(), relative.end(), '/', '\\');
    // A narrow path in the file-system code page, as the file APIs read it.
    const boost::filesystem::path path =
        boost::filesystem::path(m_skinFolder) / kSkinSubfolders[kind] / boost::filesystem::path(relative);

    // Every reader takes the whole file into memory: the size is checked first.
    boost::system::error_code error;
    const std::uintmax_t size = boost::filesystem::file_size(path, error);
    if (!error && size > UIA::InputBudget::kSkinFileBytes) {
        if (refused)
            *refused = true;
        refuseOnce(fmt::format("VWL::ManagerContainer::getResourceStream - refused resource of {0} bytes, more "
                               "than {1}: {2}",
                               size, UIA::InputBudget::kSkinFileBytes, GP::utf16ToUtf8(path.wstring())));
        return nullptr;
    }

    auto stream = std::make_shared<GP::FileStream>();
    if (stream->fileStorage().open(path.wstring(), GP::IStorage::AccessRead, GP::FileStorage::NoLock))
        return stream;
    if (report) {
        broadcastDiagnostic(fmt::format("VWL::ManagerContainer::getResourceStream - can't find resource: {0}",
                                        GP::utf16ToUtf8(path.wstring())));
    }
    return nullptr;
}

void ManagerContainer::refuseOnce(const std::string& message) {
    if (m_refused.count(message))
        return;
    // The record's node and text, roughly, kept as long as the container.
    if (!m_records.charge(message.size() + 64))
        return;
    m_refused.insert(message);
    broadcastDiagnostic(message);
    GP::Log::write(kResourceLogChannel, message.data(), message.size());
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
    const bool fromFile =
        description.resourceId == 0 && (description.styleFlags & UIA::FontDescription::FamilyName) == 0;
    UIA::FontDescription key = description;
    std::shared_ptr<UIA::FontFile> file;
    std::string named = description.name.empty() ? std::to_string(description.resourceId) : description.name;
    if (fromFile) {
        named = DETAIL::resourceKey(description.name);
        // Before the file is looked for: no glyph would be drawn at this size.
        if (description.size < 0 || description.size > UIA::FontEngine::kMaxPixelSize) {
            refuseFont(named, description.size, UIA::FontFile::BadSize);
            return nullptr;
        }
        file = fontFile(description.name, named, description.size, key.name);
        if (!file)
            return nullptr;
    }
    if (const auto cached = m_fontCache.find(key); cached != m_fontCache.end())
        return cached->second.get();
    if (m_failedFonts.count(key))
        return nullptr;

    // Only what comes from the skin is charged to it: its font files and, while
    // there is a skin, the family names its sheets give. The program's own
    // fonts are always there.
    const bool charged = file ? file->meter() != nullptr : !description.name.empty() && skinMeter();
    UIA::FontFile::eOutcome outcome = UIA::FontFile::NotAFont;
    auto font =
        file ? std::make_shared<UIA::Font>(file, description, &outcome) : std::make_shared<UIA::Font>(description);
    // A font without glyphs is no font; it is not made again.
    if (font->renderCache()) {
        if (!charged)
            return (m_fontCache[key] = std::move(font)).get();
        if (chargeFontRecord(sizeof(UIA::Font) + key.name.size())) {
            // What the skin's glyphs cannot draw, once its work is spent or past
            // their bounds, the program's own font draws: every text stays.
            UIA::FontDescription fallback = defaultFontDescription();
            fallback.size = description.size;
            font->setFallback(std::make_unique<UIA::Font>(fallback));
            return (m_fontCache[key] = std::move(font)).get();
        }
        outcome = UIA::FontFile::OverMemory;
    }
    if (!charged || chargeFontRecord(key.name.size()))
        m_failedFonts.insert(key);
    refuseFont(named, description.size, outcome);
    return nullptr;
}

std::shared_ptr<UIA::FontFile> ManagerContainer::fontFile(const std::string& name, const std::string& spelling,
                                                          std::int32_t size, std::string& identity) {
    if (const auto known = m_fontIdentities.find(spelling); known != m_fontIdentities.end()) {
        identity = known->second;
        return m_fontFiles.find(identity)->second;
    }
    // Each new spelling opens the file once, to learn which file it names.
    const std::shared_ptr<UIA::InputMeter>& meter = skinMeter();
    if (meter && meter->workSpent()) {
        refuseFont(spelling, size, UIA::FontFile::OverWork);
        return nullptr;
    }
    const tOpenedResource opened = openResource(name, KindFont, true);
    // A missing file may appear later: it is looked for again.
    if (!opened.stream)
        return nullptr;
    // Without its records a refusal could not be remembered: nothing is read.
    if (meter && !chargeFontRecord(spelling.size() + opened.key.size() * 2)) {
        refuseFont(spelling, size, UIA::FontFile::OverMemory);
        return nullptr;
    }
    identity = opened.key;
    m_fontIdentities.emplace(spelling, identity);
    if (const auto known = m_fontFiles.find(identity); known != m_fontFiles.end())
        return known->second;
    UIA::FontFile::eOutcome outcome = UIA::FontFile::NotAFont;
    std::shared_ptr<UIA::FontFile> file = UIA::FontFile::open(*opened.stream, meter, &outcome);
    if (!file)
        refuseFont(spelling, size, outcome);
    m_fontFiles.emplace(identity, file);
    return file;
}

bool ManagerContainer::chargeFontRecord(std::uint64_t bytes) {
    // A map's node and the strings' own overheads, roughly.
    return m_records.charge(bytes + 96);
}

void ManagerContainer::refuseFont(const std::string& spelling, std::int32_t size, UIA::FontFile::eOutcome outcome) {
    const char* const fallback = "; the default font is used instead";
    switch (outcome) {
    case UIA::FontFile::BadSize:
        refuseOnce(fmt::format("VWL::ManagerContainer::getFont - refused font {0} at a pixel size outside 0 to {1}{2}",
                               spelling, UIA::FontEngine::kMaxPixelSize, fallback));
        break;
    case UIA::FontFile::OverMemory:
        refuseOnce(fmt::format("VWL::ManagerContainer::getFont - refused font {0}: it would take the skin past its "
                               "memory budget of {1} bytes{2}",
                               spelling, UIA::InputBudget::kSkinMemoryBytes, fallback));
        break;
    case UIA::FontFile::NotTrueType:
        refuseOnce(fmt::format("VWL::ManagerContainer::getFont - refused font {0}: not a TrueType font{1}", spelling,
                               fallback));
        break;
    case UIA::FontFile::OverWork:
        refuseOnce(fmt::format("VWL::ManagerContainer::getFont - refused font {0}: the skin's work budget of {1} "
                               "units or {2} s is spent{3}",
                               spelling, UIA::InputBudget::kSkinWorkUnits,
                               UIA::InputBudget::kSkinWorkNanoseconds / 1'000'000'000, fallback));
        break;
    default:
        refuseOnce(fmt::format("VWL::ManagerContainer::getFont - can't load font {0} at size {1}{2}", spelling, size,
                               fallback));
        break;
    }
}

namespace {

// The drawing properties a style gives a picture; margins at the scale.
void applyProperties(UIA::Picture& picture, const UIA::PictureProperties& properties, float scale) {
    picture.setFrameOrientation(properties.frameOrientation());
    picture.setFrameCount(properties.frameCount());
    picture.setFixedTop(std::lroundf(static_cast<float>(properties.fixedTop()) * scale));
    picture.setFixedBottom(std::lroundf(static_cast<float>(properties.fixedBottom()) * scale));
    picture.setFixedLeft(std::lroundf(static_cast<float>(properties.fixedLeft()) * scale));
    picture.setFixedRight(std::lroundf(static_cast<float>(properties.fixedRight()) * scale));
    picture.setFixedTopBottom((properties.fixedMarginFlags() & UIA::PictureProperties::kFixedTopBottom) != 0);
    picture.setFixedLeftRight((properties.fixedMarginFlags() & UIA::PictureProperties::kFixedLeftRight) != 0);
    picture.computePatchMasks();
}

// A picture with its properties and the nodes of the maps that hold it, roughly.
constexpr std::uint64_t kPictureRecordBytes = sizeof(UIA::Picture) + 256;

// The key of the program's own picture of a name, which a skin file's never has.
const char* const kProgramsPicture = "program:picture:";

}  // namespace

std::shared_ptr<UIA::Picture> ManagerContainer::loadPicture(const std::string& name,
                                                            const UIA::PictureProperties& properties, float scale) {
    std::shared_ptr<GP::Stream> stream = getResourceStream(name, KindPicture, scale == 1.0f);
    if (!stream)
        return nullptr;
    std::shared_ptr<UIA::Picture> picture = decodePicture(*stream, name, scale);
    if (picture)
        applyProperties(*picture, properties, scale);
    return picture;
}

std::shared_ptr<UIA::Picture> ManagerContainer::decodePicture(GP::Stream& stream, const std::string& name, float scale,
                                                              bool* refused) {
    const std::shared_ptr<UIA::InputMeter>& meter = skinMeter();
    // Once the work is spent, no picture is read.
    if (meter && meter->workSpent()) {
        refuseOnce("VWL::ManagerContainer::loadPicture - the skin's work budget is spent: no more of its pictures "
                   "are decoded");
        if (refused)
            *refused = true;
        return nullptr;
    }
    auto picture = std::make_shared<UIA::Picture>();
    // The kept pictures' total is checked on the size the header declares, before anything is decoded.
    picture->setBudget({meter, UIA::InputBudget::kDecodedPicturesBytes - m_keptPictureBytes});
    stream.setByteOrder(GP::Stream::NativeByteOrder);
    if (picture->load(stream, 0, true))
        return picture;
    if (refused)
        *refused = picture->refusal() != UIA::PictureRefusal::None;
    switch (picture->refusal()) {
    case UIA::PictureRefusal::PixelBytes:
        refuseOnce(fmt::format("VWL::ManagerContainer::loadPicture - refused picture {0}: it would take the "
                               "pictures kept past {1} bytes",
                               name, UIA::InputBudget::kDecodedPicturesBytes));
        break;
    case UIA::PictureRefusal::Memory:
        refuseOnce(fmt::format("VWL::ManagerContainer::loadPicture - refused picture {0}: it would take the "
                               "skin's memory past {1} bytes",
                               name, meter ? meter->memoryTotal() : 0));
        break;
    case UIA::PictureRefusal::Work:
        refuseOnce(fmt::format("VWL::ManagerContainer::loadPicture - refused picture {0}: decoding it would take "
                               "the skin's work past {1} units or {2} s; no more of its pictures are decoded",
                               name, meter ? meter->workTotal() : 0, meter ? meter->timeTotal() / 1'000'000'000 : 0));
        break;
    case UIA::PictureRefusal::Limit:
    case UIA::PictureRefusal::None:
        if (scale == 1.0f)
            broadcastDiagnostic("VWL::ManagerContainer::loadPicture - can't decode picture " + name);
        break;
    }
    return nullptr;
}

ManagerContainer::tPictureKey ManagerContainer::pictureKey(const std::string& fileKey,
                                                           const UIA::PictureProperties& properties) {
    return tPictureKey(fileKey, properties.frameCount(), properties.fixedTop(), properties.fixedBottom(),
                       properties.fixedLeft(), properties.fixedRight(), properties.frameOrientation(),
                       properties.fixedMarginFlags());
}

std::shared_ptr<const UIA::Picture>
ManagerContainer::cachedPicture(const std::string& name, const UIA::PictureProperties& properties, float scale) {
    const std::string scaledName = UIA::scaledPictureName(name, scale);
    const std::string fileKey = pictureFileKey(scaledName, scale);
    const auto file = m_pictureFiles.find(fileKey);
    if (file == m_pictureFiles.end() || !file->second)
        return nullptr;
    // Each set of properties shares the file's one decoded copy of its pixels.
    const tPictureKey key = pictureKey(fileKey, properties);
    if (auto cached = m_pictureCache.find(key); cached != m_pictureCache.end())
        return cached->second;
    // The program's picture standing in for a refused one is not charged: its
    // sets of properties are as many as the sheets' references, which were.
    const bool standIn = m_skinMeter && isProgramsPicture(fileKey);
    if (!standIn && !m_records.charge(kPictureRecordBytes + fileKey.size()))
        return nullptr;
    std::shared_ptr<UIA::Picture> picture = file->second->sharingPixels();
    // Its masks and scaled copies, as many as the skin asks for, are charged as a skin picture's.
    if (standIn)
        picture->setBudget({m_skinMeter});
    applyProperties(*picture, properties, scale);
    m_pictureCache.emplace(key, picture);
    return picture;
}

std::string ManagerContainer::pictureFileKey(const std::string& scaledName, float scale) {
    // Each spelling is opened once, to learn which file it names; each file is
    // read and decoded once, and a failure is kept as null: a missing or
    // broken picture is looked up and reported once.
    const std::string spelling = DETAIL::resourceKey(scaledName);
    if (const auto named = m_pictureNames.find(spelling); named != m_pictureNames.end())
        return named->second;
    const tOpenedResource opened = openResource(scaledName, KindPicture, scale == 1.0f);
    // The spelling, the file's key, a refusal's record and the program's key.
    const std::uint64_t record = kPictureRecordBytes + spelling.size() + 2 * opened.key.size() + spelling.size() + 16;
    if (!m_records.charge(record))
        return programsPicture(spelling);
    bool refused = opened.refused || m_refusedPictureFiles.count(opened.key) != 0;
    if (opened.stream && !refused && m_pictureFiles.count(opened.key) == 0) {
        std::shared_ptr<const UIA::Picture> decoded = decodePicture(*opened.stream, scaledName, scale, &refused);
        if (decoded)
            m_keptPictureBytes += std::uint64_t(decoded->width()) * std::uint64_t(decoded->height()) * 4;
        if (refused)
            m_refusedPictureFiles.insert(opened.key);
        else
            m_pictureFiles.emplace(opened.key, std::move(decoded));
    }
    // What the skin's budget refuses, the program's own picture of that name gives back.
    std::string key = refused ? programsPicture(spelling) : opened.key;
    m_pictureNames.emplace(spelling, key);
    return key;
}

std::string ManagerContainer::programsPicture(const std::string& spelling) {
    std::string key = std::string(kProgramsPicture) + spelling;
    if (m_pictureFiles.count(key) != 0)
        return key;
    const std::shared_ptr<GP::Stream> stream = getStreamFromGPResources(spelling, KindPicture, false);
    auto picture = std::make_shared<UIA::Picture>();
    if (stream)
        stream->setByteOrder(GP::Stream::NativeByteOrder);
    // Only the program's own pictures are kept here, decoded once and never charged.
    if (!stream || !picture->load(*stream, 0, true))
        return std::string();
    m_pictureFiles.emplace(key, std::move(picture));
    return key;
}

bool ManagerContainer::isProgramsPicture(const std::string& fileKey) {
    return fileKey.compare(0, std::strlen(kProgramsPicture), kProgramsPicture) == 0;
}

LazyPicture::tProvider ManagerContainer::pictureProvider(const std::string& name,
                                                         const UIA::PictureProperties& properties) {
    auto copy = std::make_shared<const PropertiesCopy>(properties);
    return [this, name, copy](float scale) { return cachedPicture(name, *copy, scale); };
}

}  // namespace VM::VWL
