// The style-sheet parser: the input is a main sheet and the sheets it may
// import, apart by NUL bytes; each further sheet starts with its name up to the
// first line end. Imports are resolved against that in-memory set only, by
// name in any ASCII case and without its dots and slashes (a stand-in for the
// spellings Windows takes for one file), each sheet one file under all. The
// parse, charged to a meter of a skin's totals, must end for any text, keep
// every reported line inside the text, give the same rules and diagnostics when
// run again on the same sheets, and give back all it held once the parser goes
// (the second run interns no new names, which are held for good).

#include "vm/gp/MemoryStorage.h"
#include "vm/gp/Stream.h"
#include "vm/uia/InputBudget.h"
#include "vm/uia/InputMeter.h"
#include "vm/vwl/StyleParser2.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using VM::VWL::StyleParser2;

void check(bool condition) {
    if (!condition)
        std::abort();
}

// A stream that owns its storage; the storage is made first and goes last.
struct OwnedStorage {
    VM::GP::MemoryStorage m_memory;
};
struct SheetStream : OwnedStorage, VM::GP::Stream {
    explicit SheetStream(const std::string& bytes) : VM::GP::Stream(&m_memory) {
        m_memory.attach(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    }
};

// By the key of their name.
using Sheets = std::map<std::string, std::string>;

std::string fileKey(const std::string& name) {
    std::string key;
    for (char c : name) {
        if (c != '.' && c != '/' && c != '\\')
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return key;
}

std::size_t lineCount(const std::string& text) {
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) +
           static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r'));
}

struct Outcome {
    bool parsed = false;
    std::vector<std::pair<std::size_t, std::size_t>> shape;  // selectors and declarations of each rule
    std::map<std::string, std::multimap<std::int32_t, std::string>> errors;
    std::uint64_t heldAfter = 0;  // by the meter once the parser is gone

    bool operator==(const Outcome& other) const {
        return parsed == other.parsed && shape == other.shape && errors == other.errors;
    }
};

Outcome parse(const std::string& main, const Sheets& sheets) {
    namespace Budget = VM::UIA::InputBudget;
    // A clock that stands still: a refusal depends on the input alone.
    const auto meter =
        std::make_shared<VM::UIA::InputMeter>(Budget::kSkinMemoryBytes, Budget::kSkinWorkUnits,
                                              Budget::kSkinWorkNanoseconds, &VM::UIA::InputMeter::stoppedNanoseconds);
    Outcome outcome;
    {
        StyleParser2 parser(
            [&sheets](const std::string& resolved) {
                const std::string key = fileKey(resolved);
                const auto found = sheets.find(key);
                if (found == sheets.end())
                    return StyleParser2::tImport{};
                return StyleParser2::tImport{std::make_shared<SheetStream>(found->second), resolved, "memory:" + key};
            },
            meter);
        SheetStream stream(main);
        outcome.parsed = parser.parseStream(stream, "main.txt");
        for (const StyleParser2::tRule& rule : parser.rules())
            outcome.shape.emplace_back(rule.selectors.size(), rule.declarations.size());
        outcome.errors = parser.errors();
    }
    outcome.heldAfter = meter->memoryHeld();
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t end = input.find('\0');
    const std::string main = input.substr(0, end);
    Sheets sheets;
    std::size_t longest = lineCount(main);
    while (end != std::string::npos) {
        const std::size_t begin = end + 1;
        end = input.find('\0', begin);
        const std::string part = input.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        const std::size_t newline = part.find('\n');
        if (newline == std::string::npos)
            continue;
        const std::string text = part.substr(newline + 1);
        sheets.emplace(fileKey(part.substr(0, newline)), text);
        longest = std::max(longest, lineCount(text));
    }

    const Outcome first = parse(main, sheets);
    for (const auto& file : first.errors) {
        for (const auto& error : file.second)
            check(error.first >= 0 && static_cast<std::size_t>(error.first) <= longest);
    }
    const Outcome second = parse(main, sheets);
    check(second == first);
    check(second.heldAfter == 0);
    return 0;
}
