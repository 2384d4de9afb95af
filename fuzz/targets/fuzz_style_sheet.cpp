// The style-sheet parser: the input is a main sheet and the sheets it may
// import, apart by NUL bytes; each further sheet starts with its name up to the
// first line end. Imports are resolved against that in-memory set only. The
// parse must end for any text, keep every reported line inside the text, and
// give the same rules and diagnostics when run again on the same sheets.

#include "vm/gp/MemoryStorage.h"
#include "vm/gp/Stream.h"
#include "vm/vwl/StyleParser2.h"

#include <algorithm>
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

using Sheets = std::map<std::string, std::string>;

std::size_t lineCount(const std::string& text) {
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) +
           static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r'));
}

struct Outcome {
    bool parsed = false;
    std::vector<std::pair<std::size_t, std::size_t>> shape;  // selectors and declarations of each rule
    std::map<std::string, std::multimap<std::int32_t, std::string>> errors;

    bool operator==(const Outcome& other) const {
        return parsed == other.parsed && shape == other.shape && errors == other.errors;
    }
};

Outcome parse(const std::string& main, const Sheets& sheets) {
    StyleParser2 parser([&sheets](const std::string& resolved) {
        const auto found = sheets.find(resolved);
        if (found == sheets.end())
            return StyleParser2::tImport{};
        return StyleParser2::tImport{std::make_shared<SheetStream>(found->second), resolved};
    });
    SheetStream stream(main);
    Outcome outcome;
    outcome.parsed = parser.parseStream(stream, "main.txt");
    for (const StyleParser2::tRule& rule : parser.rules())
        outcome.shape.emplace_back(rule.selectors.size(), rule.declarations.size());
    outcome.errors = parser.errors();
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
        sheets.emplace(part.substr(0, newline), text);
        longest = std::max(longest, lineCount(text));
    }

    const Outcome first = parse(main, sheets);
    for (const auto& file : first.errors) {
        for (const auto& error : file.second)
            check(error.first >= 0 && static_cast<std::size_t>(error.first) <= longest);
    }
    check(parse(main, sheets) == first);
    return 0;
}
