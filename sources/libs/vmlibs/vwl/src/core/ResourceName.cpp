/*
 * Checks and normalises resource names from a skin. isConfinedName rejects names that could reach
 * outside the skin folder, and namesDevice finds a Windows device name in any path component.
 * resourceKey folds a name to a lowercase key, so different spellings of one file compare equal.
 * All three split names on both kinds of slash through componentsOf.
 */
#include "core/ResourceName.h"

#include <algorithm>
#include <vector>

namespace VM::VWL::DETAIL {
namespace {

// Empty components are kept: "a//b" gives a, empty, b; "a/" gives a and a final empty component;
// an empty name gives one empty component.
std::vector<std::string> componentsOf(const std::string& name) {
    std::vector<std::string> components;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        components.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

// Only A to Z are lowered, so the bytes of UTF-8 sequences pass through unchanged.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return lowerAscii(c); });
    return text;
}

// An empty component also counts, since it has no other character.
bool onlyDotsAndBlanks(const std::string& component) { return component.find_first_not_of(". ") == std::string::npos; }

}  // namespace

bool isConfinedName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return false;
    // A colon could name a drive or an alternate data stream.
    if (name.find(':') != std::string::npos)
        return false;
    for (const std::string& component : componentsOf(name)) {
        // Windows drops trailing dots and blanks, so "..." and ".. " climb too.
        if (onlyDotsAndBlanks(component) && std::count(component.begin(), component.end(), '.') >= 2)
            return false;
    }
    return true;
}

bool namesDevice(const std::string& name) {
    static const char* const kDevices[] = {"con", "prn", "aux", "nul", "conin$", "conout$", "clock$"};
    for (const std::string& component : componentsOf(name)) {
        // The device part ends at the first dot, without the blanks before it.
        std::string base = lowerAscii(component.substr(0, component.find('.')));
        // For an all-blank base, find_last_not_of gives npos, and npos + 1 wraps to 0, which
        // empties it.
        base.erase(base.find_last_not_of(' ') + 1);
        if (std::find_if(std::begin(kDevices), std::end(kDevices),
                         [&](const char* device) { return base == device; }) != std::end(kDevices))
            return true;
        // "com1" passes on to the check below with number "1"; "com" alone is too short, and
        // "com10" fails because its number has two characters.
        if (base.size() < 4 || (base.compare(0, 3, "com") != 0 && base.compare(0, 3, "lpt") != 0))
            continue;
        const std::string number = base.substr(3);
        // 1 to 9, and the superscript digits one to three (UTF-8) that Windows takes too.
        if ((number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\xC2\xB9" ||
            number == "\xC2\xB2" || number == "\xC2\xB3")
            return true;
    }
    return false;
}

// Example: "./Pictures//Icon.PNG" drops "." and the empty component, giving "pictures/icon.png".
std::string resourceKey(const std::string& name) {
    std::string key;
    for (std::string component : componentsOf(name)) {
        if (component.empty() || component == ".")
            continue;
        // Trailing dots and blanks are trimmed, so "Icon.png. " becomes "Icon.png"; a component of
        // only dots and blanks, such as "..", is kept whole.
        if (!onlyDotsAndBlanks(component))
            component.erase(component.find_last_not_of(". ") + 1);
        if (!key.empty())
            key += '/';
        key += component;
    }
    // Windows folds case in file and resource names alike.
    return lowerAscii(key);
}

}  // namespace VM::VWL::DETAIL
