/*
 * Parses style sheet text into rules, constants and error records, charging memory and work to an
 * optional InputMeter as it goes. A stream is sized, checked against the sheet-size and work
 * budgets and read whole. Its byte-order mark is then detected and StyleGrammar is handed this
 * parser to parse the text. The first refused charge calls spend, which sets m_spent and reports
 * once; from then on the hold and charge methods refuse. Errors beyond kStyleErrors are only
 * counted, and a single summary line is added at the end of the outermost parse. Imports are
 * confined to relative names, limited in depth and count, and deduplicated by name key and by file
 * key. The importer's path and encoding are restored after each import.
 */
#include "vm/vwl/StyleParser2.h"

#include "core/ResourceName.h"
#include "style/StyleGrammar.h"
#include "style/StyleMemory.h"
#include "vm/gp/Stream.h"
#include "vm/gp/Text.h"
#include "vm/uia/InputBudget.h"
#include "vm/vwl/Library.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace VM::VWL {
namespace {

const char* const kProcessStringSource = "(StyleParser2::processString)";

std::int32_t encodingOf(const std::string& bytes) {
    // At least four bytes are needed so that every test below may read byte(3).
    if (bytes.size() <= 3)
        return StyleParser2::NoMark;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF)
        return StyleParser2::Utf8;
    if (byte(0) == 0xFE && byte(1) == 0xFF)
        return StyleParser2::Utf16BE;
    // FF FE followed by two zero bytes is taken as UTF-32LE; FF FE alone is UTF-16LE.
    if (byte(0) == 0xFF && byte(1) == 0xFE)
        return byte(2) == 0 && byte(3) == 0 ? StyleParser2::Utf32LE : StyleParser2::Utf16LE;
    if (byte(0) == 0 && byte(1) == 0 && byte(2) == 0xFE && byte(3) == 0xFF)
        return StyleParser2::Utf32BE;
    return StyleParser2::NoMark;
}

std::size_t markLength(std::int32_t encoding) {
    static const std::size_t lengths[] = {0, 3, 2, 2, 4, 4};
    // Indexed by the encoding's value; any value outside 0..5 gives 0.
    return encoding >= 0 && encoding <= 5 ? lengths[encoding] : 0;
}

}  // namespace

// A number counts as a flag only without a unit, where nonzero means true: unitless 2 gives true.
// Words other than yes, true, no or false, such as "on", give nullopt.
std::optional<bool> StyleParser2::tPropertyValue::asBool() const {
    if (const bool* flag = std::get_if<bool>(&value))
        return *flag;
    if (const std::int32_t* number = std::get_if<std::int32_t>(&value); number && unit == Property::UnitNone)
        return *number != 0;
    if (const StyleText* word = std::get_if<StyleText>(&value); word && unit == Property::UnitWord) {
        if (word->str() == "yes" || word->str() == "true")
            return true;
        if (word->str() == "no" || word->str() == "false")
            return false;
    }
    return std::nullopt;
}

// Only the word "no" matches; "false" and the number 0 do not.
bool StyleParser2::tPropertyValue::isNo() const {
    const StyleText* word = std::get_if<StyleText>(&value);
    return word && unit == Property::UnitWord && word->str() == "no";
}

StyleParser2::StyleParser2(tImportSource imports, std::shared_ptr<UIA::InputMeter> meter)
    : m_memory(std::move(meter)), m_imports(std::move(imports)) {}

std::string StyleParser2::pathUtf8() const { return GP::utf16ToUtf8(m_path); }

bool StyleParser2::processString(const char* text) {
    const UIA::InputMeter::WorkTime time(m_memory.meter().get());
    // In-memory text carries no byte-order mark, and none is skipped.
    m_encoding = NoMark;
    const std::size_t length = std::strlen(text);
    if (!chargeWork(length * UIA::InputBudget::kStyleWorkPerByte)) {
        spend(eSpent::Work, 0);
        return false;
    }
    StyleGrammar grammar(*this, kProcessStringSource);
    const bool parsed = grammar.parse(text, text + length);
    // In-memory text is never an import, so its dropped errors are always summarised here.
    reportDroppedErrors();
    return parsed;
}

bool StyleParser2::parseStream(GP::Stream& stream, const std::string& sourceName) {
    const UIA::InputMeter::WorkTime time(m_memory.meter().get());
    GP::IStorage* storage = stream.storage();
    if (!storage)
        return false;
    // The size comes from seeking to the end; the stream is then rewound for the read.
    storage->seek64(0, GP::IStorage::FromEnd);
    const std::int64_t size = storage->tell64();
    if (size < 0)
        return false;
    storage->seek64(0, GP::IStorage::FromStart);
    // The sheets of one parse together: text is quick to write and slow to parse.
    if (static_cast<std::uint64_t>(size) > UIA::InputBudget::kStyleSheetBytes - m_sheetBytes) {
        // m_sheetBytes grows only after this test passes, so it never exceeds the limit and the
        // subtraction cannot wrap. For example, with 100 bytes already taken, anything above the
        // limit less 100 is refused.
        m_sheetRefused = true;
        reportError(pathUtf8(), 0,
                    fmt::format("Stylesheet of {} bytes refused: the sheets of one parse hold at most {} bytes", size,
                                UIA::InputBudget::kStyleSheetBytes));
        return false;
    }
    // Reading and parsing cost in proportion to the bytes: charged before either.
    const std::uint64_t buffer = DETAIL::textHeapBytes(static_cast<std::size_t>(size));
    const bool work = chargeWork(static_cast<std::uint64_t>(size) * UIA::InputBudget::kStyleWorkPerByte);
    // Work is charged first. If it is refused, memory is never charged, and the message names the
    // work budget.
    if (!work || !m_memory.charge(buffer)) {
        reportError(pathUtf8(), 0,
                    fmt::format("Stylesheet of {} bytes refused: the skin's {} is spent", size,
                                work ? "memory" : "work budget"));
        // m_spent is set directly rather than through spend, so no second "spent" report follows
        // this one.
        m_spent = true;
        return false;
    }
    // The text goes when this sheet's parse ends: so does its charge.
    struct Held {
        MemoryAccount& account;
        const std::uint64_t bytes;
        ~Held() { account.release(bytes); }
    } held{m_memory, buffer};
    // The bytes count toward the parse's total before the read, so a failed read still uses up its
    // share.
    m_sheetBytes += static_cast<std::uint64_t>(size);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // An empty sheet is not read at all, and its zero bytes match the check below.
    const std::size_t read = bytes.empty() ? 0 : storage->read(bytes.data(), bytes.size());
    // Bytes a short read leaves out would be parsed as NULs, and the sheet
    // taken in without its end.
    if (read != bytes.size()) {
        reportError(pathUtf8(), 0, fmt::format("Stylesheet could not be read: {} of {} bytes", read, bytes.size()));
        return false;
    }
    m_encoding = encodingOf(bytes);
    return parseBuffer(bytes, sourceName);
}

bool StyleParser2::parseBuffer(const std::string& bytes, const std::string& sourceName) {
    // Encodings with a value above Utf8 are refused before any parsing.
    if (m_encoding > Utf8) {
        reportError(pathUtf8(), 0, "Unsupported buffer encoding");
        return false;
    }
    StyleGrammar grammar(*this, sourceName);
    // The skip is clamped to the buffer, so a short buffer cannot move the start past its end.
    const std::size_t skip = std::min(markLength(m_encoding), bytes.size());
    const bool parsed = grammar.parse(bytes.data() + skip, bytes.data() + bytes.size());
    // Only the outermost parse summarises the dropped errors; imported sheets leave the summary to
    // it.
    if (m_importDepth == 0)
        reportDroppedErrors();
    return parsed;
}

void StyleParser2::importStyleSheet(std::uint32_t line, const std::string& name) {
    // Met after the parse stopped reading (reported then): nothing more is read.
    if (m_spent)
        return;
    // A nested parseStream overwrites m_path and m_encoding, so both are saved here and restored
    // at the end.
    const std::wstring savedPath = m_path;
    const std::int32_t savedEncoding = m_encoding;
    // The importer's path, used both for reports and for resolving the imported name.
    const std::string file = pathUtf8();
    const std::int32_t at = static_cast<std::int32_t>(line);
    const auto report = [&](const std::string& message) {
        reportError(file, at, fmt::format("PARSER ERROR at line {}: ", at) + message);
    };

    try {
        // The conversion serves only as a check: a name that is not valid UTF-8 throws and is
        // refused.
        GP::utf8ToUtf16Strict(name);
    } catch (const std::exception&) {
        report("Failed to import stylesheet " + name);
        return;
    }
    // A sheet reads only sheets beside or below itself: never a rooted path,
    // a network share or a way up.
    if (!DETAIL::isConfinedName(name)) {
        report("Failed to import stylesheet " + name + ": only names relative to the importing stylesheet are allowed");
        return;
    }
    // A refusal for depth or count sets m_sheetRefused, unlike the other import failures.
    if (m_importDepth >= kMaxImportDepth) {
        m_sheetRefused = true;
        report("Failed to import stylesheet " + name + ": imports nest too deeply");
        return;
    }
    // Depth alone does not bound the work: each level may import several sheets.
    if (m_importCount >= kMaxImports) {
        m_sheetRefused = true;
        report("Failed to import stylesheet " + name + ": too many imports");
        return;
    }

    const std::size_t slash = file.find_last_of("/\\");
    // The name is resolved against the importer's folder. For example, "skins/a/main.css"
    // importing "parts\b.css" gives "skins/a/parts/b.css".
    std::string resolved = (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + name;
    std::replace(resolved.begin(), resolved.end(), '\\', '/');
    const std::string key = DETAIL::resourceKey(resolved);
    // m_imported holds the keys of sheets already imported or still being parsed, so a key met
    // again is reported as recursive.
    if (m_imported.count(key) != 0) {
        report("recursive import of stylesheet " + name);
        return;
    }
    m_imported.insert(key);
    ++m_importCount;
    ++m_importDepth;
    m_path = GP::utf8ToUtf16(resolved);
    // Without an import source the tImport is empty, and its null stream fails the parse below.
    const tImport sheet = m_imports ? m_imports(resolved) : tImport{};
    // Every spelling of one file is one sheet, read once whatever the name says.
    const bool again = sheet.stream && !sheet.fileKey.empty() && m_importedFiles.count(sheet.fileKey) != 0;
    bool parsed = false;
    if (!again) {
        if (!sheet.fileKey.empty())
            m_importedFiles.insert(sheet.fileKey);
        parsed = sheet.stream && parseStream(*sheet.stream, sheet.sourceName);
        // A file key is erased after a failed parse, so a later import of that file may try again.
        if (!parsed && !sheet.fileKey.empty())
            m_importedFiles.erase(sheet.fileKey);
    }
    --m_importDepth;
    if (again) {
        // A repeated file does not count against kMaxImports.
        --m_importCount;
        report("recursive import of stylesheet " + name);
    } else if (!parsed) {
        // m_path still holds the resolved path, so the failure names the imported sheet.
        report("Failed to import stylesheet " + pathUtf8());
        // The name key is erased as well, so the name may be imported again later.
        m_imported.erase(key);
    }
    m_path = savedPath;
    m_encoding = savedEncoding;
}

void StyleParser2::defineConstant(std::uint32_t line, const tConstant& constant) {
    const std::int32_t at = static_cast<std::int32_t>(line);
    // The first definition stands; any later one is only reported.
    if (m_constants.count(constant.name) != 0) {
        reportParseError(at, "constant already defined");
        return;
    }
    // The value's text charged itself when it was made; its uses share it.
    const std::uint64_t bytes =
        DETAIL::kNodeBytes + sizeof(decltype(m_constants)::value_type) + DETAIL::textHeapBytes(constant.name.size());
    // The charge covers a map node, its entry and the name's heap characters. If it is refused,
    // the constant is not stored.
    if (holdBytes(bytes, at))
        m_constants.emplace(constant.name, constant.value);
}

StyleParser2::tPropertyValue StyleParser2::constantValue(const std::string& name, std::int32_t line) {
    if (auto found = m_constants.find(name); found != m_constants.end())
        return found->second;
    reportParseError(line, "use of undefined constant " + name);
    // An undefined constant is reported and reads as unitless 0.
    return {std::int32_t{0}, Property::UnitNone};
}

void StyleParser2::reportError(const std::string& file, std::int32_t line, const std::string& message) {
    // A sheet of nothing but errors must not cost more than the sheet itself.
    if (m_errorCount >= UIA::InputBudget::kStyleErrors) {
        // Errors past the cap are only counted, for reportDroppedErrors.
        ++m_droppedErrors;
        return;
    }
    ++m_errorCount;
    // A record the meter does not grant is still reported, but not kept.
    using tFileErrors = decltype(m_errors)::value_type;
    // The first error of a file also pays for that file's node and name; later errors pay only for
    // their own node and message text.
    const std::uint64_t bytes =
        DETAIL::kNodeBytes + sizeof(tFileErrors::second_type::value_type) + DETAIL::textHeapBytes(message.size()) +
        (m_errors.count(file) != 0 ? 0 : DETAIL::kNodeBytes + sizeof(tFileErrors) + DETAIL::textHeapBytes(file.size()));
    if (m_memory.charge(bytes))
        m_errors[file].emplace(line, message);
    // The error is broadcast whether or not it was kept.
    broadcastDiagnostic(fmt::format("Stylesheet error: {0}:{1} - {2}", file, line, message));
}

void StyleParser2::reportDroppedErrors() {
    if (m_droppedErrors == 0)
        return;
    const std::string file = pathUtf8();
    std::string message = fmt::format("... and {} more errors", m_droppedErrors);
    // When stopsReading() holds, the summary says so and m_readShort is set.
    if (stopsReading()) {
        message += ", the rest is not read";
        m_readShort = true;
    }
    // The summary record is neither charged nor counted toward m_errorCount.
    m_errors[file].emplace(0, message);
    broadcastDiagnostic(fmt::format("Stylesheet error: {0}:{1} - {2}", file, 0, message));
    m_droppedErrors = 0;
}

void StyleParser2::reportParseError(std::int32_t line, const std::string& message) {
    // Tested here as well, so a dropped error never builds its message or path.
    if (m_errorCount >= UIA::InputBudget::kStyleErrors) {
        ++m_droppedErrors;
        return;
    }
    // The line goes in by itself: names in the message are never read as a format.
    reportError(pathUtf8(), line, fmt::format("PARSER ERROR at line {}: ", line) + message);
}

void StyleParser2::addRule(tRule&& rule, std::uint64_t heldBytes) {
    // Each selector is stored with each declaration: a short rule can stand for millions.
    const std::uint64_t stored = static_cast<std::uint64_t>(rule.selectors.size()) * rule.declarations.size();
    // Once spent, the rule's held bytes are released silently. Going over the rule budget is
    // reported once by dropRules, after which rulesLeft is 0 and every later rule is dropped.
    if (m_spent || stored > rulesLeft()) {
        releaseBytes(heldBytes);
        if (!m_spent)
            dropRules(rule.startLine);
        return;
    }
    // Storing, folding and matching each stored rule: charged before any of it.
    if (!chargeWork(stored * UIA::InputBudget::kStyleWorkPerRule)) {
        // A refused work charge returns the rule's held bytes before spend stops the parse.
        releaseBytes(heldBytes);
        spend(eSpent::Work, rule.startLine);
        return;
    }
    // The rule's own object is charged last. If holdBytes refuses, it has already called spend.
    if (!holdBytes(sizeof(tRule), rule.startLine)) {
        releaseBytes(heldBytes);
        return;
    }
    m_storedRules += stored;
    m_rules.push_back(std::move(rule));
}

std::uint64_t StyleParser2::rulesLeft() const {
    // addRule adds only counts within rulesLeft, so m_storedRules never exceeds kStyleRules and
    // this subtraction cannot wrap.
    return m_rulesDropped ? 0 : UIA::InputBudget::kStyleRules - m_storedRules;
}

void StyleParser2::dropRules(std::int32_t line) {
    // Only the first rule dropped is reported.
    if (m_rulesDropped)
        return;
    m_rulesDropped = true;
    reportParseError(line, fmt::format("more than {} rules: this rule and those after it are dropped",
                                       UIA::InputBudget::kStyleRules));
}

bool StyleParser2::holdBytes(std::uint64_t bytes, std::int32_t line) {
    if (m_spent)
        return false;
    if (m_memory.charge(bytes))
        return true;
    spend(eSpent::Memory, line);
    return false;
}

StyleText StyleParser2::holdText(const std::string& text, std::int32_t line) {
    if (m_spent)
        return StyleText();
    // The charge moves into the StyleText and is owned by it from then on. A refused charge yields
    // an empty StyleText.
    UIA::MemoryCharge charge(m_memory.meter(), StyleText::bytesOf(text));
    if (!charge) {
        spend(eSpent::Memory, line);
        return StyleText();
    }
    return StyleText(text, std::move(charge));
}

GP::Identifier StyleParser2::holdIdentifier(const std::string& text, std::int32_t line) {
    // A name that is already interned costs nothing and is returned even after the parse is spent.
    if (GP::Identifier::isInterned(text.data(), text.size()))
        return GP::Identifier(text);
    const std::shared_ptr<UIA::InputMeter>& meter = m_memory.meter();
    // With no meter, only m_spent refuses. On refusal the empty identifier is returned.
    if (m_spent || (meter && !meter->chargeMemory(DETAIL::kIdentifierBytes + DETAIL::textHeapBytes(text.size())))) {
        spend(eSpent::Memory, line);
        return GP::Identifier::empty();
    }
    return GP::Identifier(text);
}

void StyleParser2::chargeRecovery(std::int32_t line) {
    // Once the parse is spent, recovery is no longer charged.
    if (!m_spent && !chargeWork(UIA::InputBudget::kStyleWorkPerError))
        spend(eSpent::Work, line);
}

bool StyleParser2::chargeRulePart(std::int32_t line) {
    if (m_spent)
        return false;
    if (chargeWork(UIA::InputBudget::kStyleWorkPerRulePart))
        return true;
    spend(eSpent::Work, line);
    return false;
}

bool StyleParser2::chargeWork(std::uint64_t units) {
    const std::shared_ptr<UIA::InputMeter>& meter = m_memory.meter();
    // With no meter there is no work limit.
    return !meter || meter->chargeWork(units);
}

void StyleParser2::spend(eSpent what, std::int32_t line) {
    // Only the first budget exhausted is reported; later calls do nothing.
    if (m_spent)
        return;
    m_spent = true;
    reportParseError(line, what == eSpent::Memory ? "the skin's memory is spent: the rest is not read"
                                                  : "the skin's work budget is spent: the rest is not read");
}

}  // namespace VM::VWL
