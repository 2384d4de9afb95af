// The path modes: keep the first and last folders of a backslash path, and
// optionally show well-known folders by their names.

#include "common/TextShortenerDetail.h"

#include "vm/gp/Folders.h"
#include "vm/gp/Text.h"

#include <fmt/format.h>

#include <exception>
#include <functional>
#include <mutex>

namespace VM::GP {

namespace {

struct LongerFirst {
    bool operator()(const std::string& a, const std::string& b) const {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    }
};

// Folder (UTF-8, no trailing backslash) to its display text.
using PathPrefixTable = std::map<std::string, std::string, LongerFirst>;

PathPrefixTable& pathPrefixes() {
    static PathPrefixTable table;
    return table;
}

void addKnownFolders() {
    using FolderFunction = std::wstring (*)();
    static const FolderFunction folders[] = {commonFilesFolderPath, homeFolderPath, documentsFolderPath,
                                             musicFolderPath, picturesFolderPath};
    for (FolderFunction folder : folders) {
        // A folder that Windows cannot name is simply not shown by name.
        try {
            TextShortener::addPathPrefix(folder());
        } catch (const std::exception&) {}
    }
}

// The longest folder that the text starts with, ending at a backslash or
// at the end of the text.
const PathPrefixTable::value_type* findPathPrefix(const std::string& text) {
    for (const auto& entry : pathPrefixes()) {
        const std::string& folder = entry.first;
        if (folder.size() > text.size() || text.compare(0, folder.size(), folder) != 0)
            continue;
        if (folder.size() == text.size() || text[folder.size()] == '\\')
            return &entry;
    }
    return nullptr;
}

}  // namespace

void TextShortener::addPathPrefix(const std::wstring& folder) {
    std::string path = utf16ToUtf8Strict(folder);
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    const std::size_t lastSeparator = path.rfind('\\');
    if (lastSeparator == std::string::npos)
        return;
    pathPrefixes()[path] = fmt::format("[{}]", path.substr(lastSeparator + 1));
}

namespace DETAIL {

std::string shortenPath(const std::string& text, const std::string& ellipsis, std::int32_t maxWidth,
                        bool withFolderNames, const TextMeasure& measure) {
    std::string path = text;
    if (withFolderNames) {
        static std::once_flag knownFoldersAdded;
        std::call_once(knownFoldersAdded, addKnownFolders);
        if (const auto* prefix = findPathPrefix(text))
            path = prefix->second + text.substr(prefix->first.size());
    }
    if (measure.fits(path, maxWidth))
        return path;
    if (measure.width(ellipsis) > maxWidth)
        return shortenAtStart(path, ellipsis, maxWidth, measure);

    std::size_t first = path.find('\\');
    std::size_t last = path.rfind('\\');
    if (last != std::string::npos && last + 1 == path.size())
        last = last > 0 ? path.rfind('\\', last - 1) : std::string::npos;
    if (first == std::string::npos || last == std::string::npos || first >= last)
        return shortenAtStart(path, ellipsis, maxWidth, measure);

    auto candidate = [&](std::size_t head, std::size_t tail) {
        return path.substr(0, head + 1) + ellipsis + path.substr(tail);
    };
    std::string shortened = candidate(first, last);
    if (!measure.fits(shortened, maxWidth))
        return shortenAtStart(shortened, ellipsis, maxWidth, measure);

    // Give back whole folders, the tail first, while there is room.
    const std::int64_t roomy = static_cast<std::int64_t>(maxWidth) - 10;
    bool growTail = true;
    while (measure.width(shortened) < roomy) {
        if (growTail)
            last = path.rfind('\\', last - 1);
        else
            first = path.find('\\', first + 1);
        growTail = !growTail;
        if (first >= last)
            return shortened;
        std::string grown = candidate(first, last);
        const std::int32_t width = measure.width(grown);
        if (width > maxWidth)
            return shortened;
        if (width >= roomy)
            return grown;
        shortened = std::move(grown);
    }
    return shortened;
}

}  // namespace DETAIL

}  // namespace VM::GP
