#pragma once
// The widget toolkit's one place to find resources (module resources or the
// skin folder) and its font and picture caches, so each is loaded once.

#include "vm/uia/Font.h"
#include "vm/uia/InputMeter.h"
#include "vm/vwl/LazyPicture.h"
#include "vm/vwl/MemoryAccount.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>

namespace VM::GP {
class Stream;
}

namespace VM::UIA {
class InputMeter;
class Picture;
class PictureProperties;
}  // namespace VM::UIA

namespace VM::VWL {

class StyleSheetManager;

class ManagerContainer {
public:
    // Resource kinds: the skin subfolder and the module resource type of each.
    enum eResourceKind { KindPicture = 0, KindStyleSheet = 1, KindFont = 2 };
    // Resource modes.
    enum eResourceMode { ModeUndecided = 0, ModeModule = 1, ModeSkinFolder = 2 };

    // Makes the style-sheet manager, whose global sheet starts with the built-in sheet.
    ManagerContainer();
    ManagerContainer(const ManagerContainer&) = delete;
    ManagerContainer& operator=(const ManagerContainer&) = delete;
    ~ManagerContainer();

    // A resource with the key of what it is: the file's identity in the skin
    // folder (every spelling of one file has one key), the normalised name
    // among the module's resources. No stream when it cannot be opened.
    // Refused when the skin's budget or a limit refused it, not when it is missing.
    struct tOpenedResource {
        std::shared_ptr<GP::Stream> stream;
        std::string key;
        bool refused = false;
    };

    // Null when the resource cannot be opened; with report set, a missing
    // resource is broadcast as a diagnostic.
    std::shared_ptr<GP::Stream> getResourceStream(const std::string& name, int kind, bool report);
    tOpenedResource openResource(const std::string& name, int kind, bool report);
    // What the skin folder may cost, charged before each cost is paid; null
    // while resources come from the program's module.
    const std::shared_ptr<UIA::InputMeter>& skinMeter();
    std::shared_ptr<GP::Stream> getStreamFromGPResources(const std::string& name, int kind, bool report);
    void resolveResourceMode();

    // The cached font for the description, or null. Fonts from files are kept
    // per file by its identity (every spelling of one file is one font, its
    // file read once and one face for all its sizes); a file that is missing
    // is looked for again at the next call, one that does not load, or that
    // the skin's budget refuses, is not. A size no glyph is drawn at is
    // refused before the file is looked for.
    UIA::Font* getFont(const UIA::FontDescription& description);
    // One uncached load; margins are scaled. At scale 1.0 a missing or
    // undecodable picture is reported.
    std::shared_ptr<UIA::Picture> loadPicture(const std::string& name, const UIA::PictureProperties& properties,
                                              float scale);
    // Loads through the picture cache, the "@2x" name for scale 2. A file is
    // read and decoded once, whatever its spelling and the properties given
    // with it: each set of properties shares its pixels. A picture that fails
    // is remembered as failed (null) and not read again. One that the budget
    // or a limit refuses (the pictures kept past their total, the skin's
    // memory, work or time, a file too large) is drawn from the program's own
    // picture of that name, never charged, where the program has one.
    LazyPicture::tProvider pictureProvider(const std::string& name, const UIA::PictureProperties& properties);

    StyleSheetManager* styleSheetManager() const { return m_styleSheets.get(); }
    std::int32_t resourceMode() const { return m_resourceMode; }
    const std::wstring& skinFolder() const { return m_skinFolder; }

private:
    struct FontDescriptionLess {
        bool operator()(const UIA::FontDescription& a, const UIA::FontDescription& b) const {
            return std::tie(a.name, a.resourceId, a.size, a.styleFlags, a.engine) <
                   std::tie(b.name, b.resourceId, b.size, b.styleFlags, b.engine);
        }
    };
    // The file's key, frame count, fixed top, bottom, left, right, frame
    // orientation and fixed-margin flags; the has-alpha flag is left to the decoder.
    using tPictureKey = std::tuple<std::string, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                   std::int32_t, std::uint32_t>;
    static tPictureKey pictureKey(const std::string& fileKey, const UIA::PictureProperties& properties);
    std::shared_ptr<const UIA::Picture> cachedPicture(const std::string& name, const UIA::PictureProperties& properties,
                                                      float scale);
    // The key in m_pictureFiles of the pixels a picture's name draws: its
    // file's, or the program's own picture's of that name once the skin's is
    // refused (empty when the program has none).
    std::string pictureFileKey(const std::string& scaledName, float scale);
    // The program's own picture of a normalised name, decoded once, uncharged;
    // its key, or empty when the program has none.
    std::string programsPicture(const std::string& spelling);
    static bool isProgramsPicture(const std::string& fileKey);
    // The picture's pixels, decoded within the skin's budget and what the kept
    // pictures have left; a refusal is reported once, and said in refused.
    // Null when it fails.
    std::shared_ptr<UIA::Picture> decodePicture(GP::Stream& stream, const std::string& name, float scale,
                                                bool* refused = nullptr);
    // The file a font's name opens, found by its identity (given back); null
    // when it is missing or refused (reported here, once).
    std::shared_ptr<UIA::FontFile> fontFile(const std::string& name, const std::string& spelling, std::int32_t size,
                                            std::string& identity);
    // Keeps a record of the font caches, charged to the skin; false when refused.
    bool chargeFontRecord(std::uint64_t bytes);
    void refuseFont(const std::string& spelling, std::int32_t size, UIA::FontFile::eOutcome outcome);
    // getResourceStream, saying in refused when a limit refused the file.
    std::shared_ptr<GP::Stream> resourceStream(const std::string& name, int kind, bool report, bool* refused);
    // Charges a look-up of the name in the skin folder before it is made:
    // Wine finds a name that is missing, or spelt in another case, by reading
    // the folder it is looked for in, so beside kSkinNameWork each entry of the
    // folders on its path (the skin folder, the kind's subfolder, the name's
    // own) is charged, each folder listed once. False when the work is spent.
    bool chargeLookUp(UIA::InputMeter& meter, const std::string& name, int kind);
    // The skin-folder half of getResourceStream, for a name that stays in the folder.
    std::shared_ptr<GP::Stream> openSkinFile(const std::string& name, int kind, bool report, bool* refused);
    // Broadcasts and logs a refusal the first time it happens; once the skin's
    // memory is spent, refusals are no longer recorded, nor reported.
    void refuseOnce(const std::string& message);

    std::unique_ptr<StyleSheetManager> m_styleSheets;
    std::int32_t m_resourceMode = ModeUndecided;
    std::wstring m_skinFolder;
    std::shared_ptr<UIA::InputMeter> m_skinMeter;
    // The caches' records of files, spellings, fonts and refusals, charged to the skin.
    MemoryAccount m_records;
    std::map<UIA::FontDescription, std::shared_ptr<UIA::Font>, FontDescriptionLess> m_fontCache;
    // Each spelling of a picture (its resource key) with its file's key, empty
    // when it was not found; each file's decoded pixels, null when they failed;
    // each file with a set of properties.
    std::map<std::string, std::string> m_pictureNames;
    std::map<std::string, std::shared_ptr<const UIA::Picture>> m_pictureFiles;
    // Skin files the budget or a limit refused, by their keys.
    std::set<std::string> m_refusedPictureFiles;
    std::map<tPictureKey, std::shared_ptr<const UIA::Picture>> m_pictureCache;
    std::set<UIA::FontDescription, FontDescriptionLess> m_failedFonts;
    // Font files by identity, null once refused; the identity of each spelling found.
    std::map<std::string, std::shared_ptr<UIA::FontFile>> m_fontFiles;
    std::map<std::string, std::string> m_fontIdentities;
    std::uint64_t m_keptPictureBytes = 0;
    std::set<std::string> m_refused;
    // The entries of each skin folder a look-up passed through, by its path.
    std::map<std::wstring, std::uint64_t> m_folderEntries;
};

}  // namespace VM::VWL
