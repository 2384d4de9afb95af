#pragma once
// Turns style-sheet text into rule records: reads the text, recognises a
// byte-order mark, runs a grammar over it, keeps the constants, follows
// imports and reports every error, each followed by a recovery. What a skin's
// sheet makes it hold and do is charged to the skin's meter first.

#include "vm/gp/Geometry.h"
#include "vm/gp/Identifier.h"
#include "vm/uia/InputBudget.h"
#include "vm/vwl/AttibuteSelector.h"
#include "vm/vwl/LazyPicture.h"
#include "vm/vwl/MemoryAccount.h"
#include "vm/vwl/Property.h"
#include "vm/vwl/Selector.h"
#include "vm/vwl/StyleText.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace VM::GP {
class Stream;
}
namespace VM::UIA {
class Font;
class InputMeter;
}  // namespace VM::UIA

namespace VM::VWL {

class ManagerContainer;

class StyleParser2 {
public:
    // Alternatives in the order of their index: empty, float, colour
    // 0xAARRGGBB, int, bool, text, font, point, picture.
    using tValue = std::variant<std::monostate, float, std::uint32_t, std::int32_t, bool, StyleText, const UIA::Font*,
                                GP::Point, LazyPicture>;

    struct tPropertyValue {
        tValue value;
        Property::eUnit unit = Property::UnitNone;

        // A bool; an int of unit 0 (not 0: true); the words "yes", "true",
        // "no", "false". Nothing for anything else.
        std::optional<bool> asBool() const;
        // The bare word "no": explicitly nothing.
        bool isNo() const;
    };
    struct tAttrSelector {
        GP::Identifier name;
        AttibuteSelector::eRule rule;
        std::string value;
    };
    struct tStateSelector {
        bool negated;
        GP::Identifier name;
    };
    struct tConstant {
        std::string name;  // without "$"
        tPropertyValue value;
    };
    struct tDeclaration {
        tPropertyValue value;
        GP::Identifier key;
    };
    struct tRule {
        std::vector<Selector> selectors;
        std::vector<tDeclaration> declarations;
        std::int32_t startLine = 0;
    };
    // Encodings found from the byte-order mark.
    enum eEncoding { NoMark = 0, Utf8 = 1, Utf16BE = 2, Utf16LE = 3, Utf32BE = 4, Utf32LE = 5 };
    // Imports nest at most this deep; a deeper one fails and is reported.
    static constexpr int kMaxImportDepth = 16;
    // One parse makes at most this many imports; the next one fails and is reported.
    static constexpr int kMaxImports = 64;

    // A sheet an import names: its bytes (null when there is no such sheet),
    // the source name its rules carry and, when known, the key of the file
    // itself (every spelling of one file has one key).
    struct tImport {
        std::shared_ptr<GP::Stream> stream;
        std::string sourceName;
        std::string fileKey;
    };
    // Opens the sheet of a name resolved against the importing sheet.
    using tImportSource = std::function<tImport(const std::string& resolved)>;

    // Imports are looked up through the container's resources when there is
    // one, otherwise beside the importing file. With a meter, what the parse
    // holds and does is charged to it; without one (the program's own
    // sheets) nothing is.
    explicit StyleParser2(ManagerContainer* resources = nullptr, std::shared_ptr<UIA::InputMeter> meter = nullptr);
    // Imports come from the source alone; without one, every import fails.
    explicit StyleParser2(tImportSource imports, std::shared_ptr<UIA::InputMeter> meter = nullptr);
    StyleParser2(const StyleParser2&) = delete;
    StyleParser2& operator=(const StyleParser2&) = delete;

    // A text held in memory, up to its NUL, under the source name
    // "(StyleParser2::processString)". True when all of it was parsed.
    bool processString(const char* text);
    // A stream that would take the sheets of this parse past
    // InputBudget::kStyleSheetBytes, or whose bytes the meter's work or memory
    // would not cover, is refused unread, and reported.
    bool parseStream(GP::Stream& stream, const std::string& sourceName);
    bool parseBuffer(const std::string& bytes, const std::string& sourceName);
    bool parseFile(const std::wstring& path);

    // Grammar actions.
    void importStyleSheet(std::uint32_t line, const std::string& name);
    void defineConstant(std::uint32_t line, const tConstant& constant);
    tPropertyValue constantValue(const std::string& name, std::int32_t line);
    // The first InputBudget::kStyleErrors errors of a parse are recorded and
    // broadcast; the rest are counted into one last "... and N more errors".
    void reportError(const std::string& file, std::int32_t line, const std::string& message);
    // "PARSER ERROR at line N: " and the message, for the text being parsed.
    void reportParseError(std::int32_t line, const std::string& message);
    // True once a parse has met InputBudget::kStyleErrorsRead errors, or the
    // meter refused a charge: the grammar reads no further.
    bool stopsReading() const {
        return m_spent || m_errorCount + m_droppedErrors >= UIA::InputBudget::kStyleErrorsRead;
    }
    // True when a limit or the meter left part of the sheets unread or
    // unstored: the rest not read, rules dropped, a sheet refused. A missing
    // import is the sheet's own choice and cuts nothing.
    bool cutShort() const { return stopsReading() || m_readShort || m_rulesDropped || m_sheetRefused; }
    // Rules past InputBudget::kStyleRules stored rules (selectors x
    // declarations) are dropped, reported once; so are those met once the
    // meter refused a charge. The rule comes with the bytes charged for it
    // (see holdBytes), which go with it.
    void addRule(tRule&& rule, std::uint64_t heldBytes);
    // Stored rules a rule may still add; none once rules were dropped.
    std::uint64_t rulesLeft() const;
    // A rule past the budget, dropped unstored: reported as addRule does.
    void dropRules(std::int32_t line);
    // Memory of the parse charged before it is held, released when it goes
    // (at the latest with the parser). A refusal stops the parse, reported once.
    bool holdBytes(std::uint64_t bytes, std::int32_t line);
    void releaseBytes(std::uint64_t bytes) { m_memory.release(bytes); }
    // A text value charged to the meter for as long as it is held; empty
    // once the meter refused.
    StyleText holdText(const std::string& text, std::int32_t line);
    // The interned name of a text; a name not interned before is held for
    // the process's life, so it is charged for good. Empty once the meter refused.
    GP::Identifier holdIdentifier(const std::string& text, std::int32_t line);
    // An error recovery, charged to the meter's work.
    void chargeRecovery(std::int32_t line);
    // A selector or declaration kept for a rule, charged to the meter's work
    // before it is made; false (and the parse stopped) when refused.
    bool chargeRulePart(std::int32_t line);

    const std::vector<tRule>& rules() const { return m_rules; }
    const std::map<std::string, tPropertyValue>& constants() const { return m_constants; }
    const std::map<std::string, std::multimap<std::int32_t, std::string>>& errors() const { return m_errors; }
    std::int32_t encoding() const { return m_encoding; }
    const std::shared_ptr<UIA::InputMeter>& meter() const { return m_memory.meter(); }
    // What the parse holds now, beside its texts.
    std::uint64_t heldBytes() const { return m_memory.held(); }
    // The file named in messages: the path of the text being parsed.
    std::string pathUtf8() const;

private:
    enum class eSpent { Memory, Work };
    // The meter's work for so many units; always granted without a meter.
    bool chargeWork(std::uint64_t units);
    void reportDroppedErrors();
    // Stops the parse: the rest is not read, reported once.
    void spend(eSpent what, std::int32_t line);

    // Made before the members below and gone after them, so their bytes are
    // released once they are freed.
    MemoryAccount m_memory;
    tImportSource m_imports;
    std::vector<tRule> m_rules;
    std::map<std::string, tPropertyValue> m_constants;
    std::map<std::string, std::multimap<std::int32_t, std::string>> m_errors;
    std::int32_t m_encoding = NoMark;
    std::wstring m_path;
    // The imports of this parse, each by its normalised name and by the key of its file.
    std::set<std::string> m_imported;
    std::set<std::string> m_importedFiles;
    int m_importDepth = 0;
    int m_importCount = 0;
    std::uint64_t m_sheetBytes = 0;
    std::uint64_t m_storedRules = 0;
    bool m_rulesDropped = false;
    bool m_sheetRefused = false;
    std::uint64_t m_errorCount = 0;
    std::uint64_t m_droppedErrors = 0;
    // The errors stopped the reading before the end (their count is reported and reset).
    bool m_readShort = false;
    bool m_spent = false;
};

}  // namespace VM::VWL
