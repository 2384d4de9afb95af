// The modes that drop letters: vowel removal, camel-case abbreviation and
// table-driven replacements.

#include "common/TextShortenerDetail.h"

#include "vm/gp/Text.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace VM::GP::DETAIL {

namespace {

void removeBytes(std::string& text, bool (*unwanted)(char)) {
    text.erase(std::remove_if(text.begin(), text.end(), unwanted), text.end());
}

// std::unique drops adjacent repeated bytes, so "bookkeeper" becomes "bokeper".
void collapseRuns(std::string& text) { text.erase(std::unique(text.begin(), text.end()), text.end()); }

// Every occurrence of `letters` except one at the first byte.
void removeAfterFirstByte(std::string& text, const char* letters) {
    const std::size_t length = std::strlen(letters);
    // Searching again from the erase point catches pairs that the erase itself creates, so "xeiei"
    // loses both pairs in two passes. A match at byte 0 is kept because the search starts at 1.
    for (std::size_t at = text.find(letters, 1); at != std::string::npos; at = text.find(letters, at))
        text.erase(at, length);
}

// Drops lowercase vowels from byte 1 onward. std::strchr also finds the terminating null of its
// string, hence the c != '\0' test.
void removeVowelsAfterFirstByte(std::string& text) {
    if (text.size() > 1)
        text.erase(std::remove_if(text.begin() + 1, text.end(),
                                  [](char c) { return std::strchr("eaiou", c) != nullptr && c != '\0'; }),
                   text.end());
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words)
        text += word;
    return text;
}

}  // namespace

// Applies ever harsher steps, measuring after each and returning at the first fit. The steps
// remove spaces, then word separators, then repeated bytes, then the vowel pairs, then single
// vowels. Vowel removal acts on the whole text, so only its first byte is spared, not each word's
// first byte. Text that still does not fit is cut to the fitLength answer, and a non-positive
// width gives empty text.
std::string removeVowels(const std::string& text, std::int32_t maxWidth, const TextMeasure& measure) {
    if (maxWidth <= 0)
        return std::string();
    std::string result = text;
    if (measure.fits(result, maxWidth))
        return result;

    removeBytes(result, [](char c) { return c == ' '; });
    if (measure.fits(result, maxWidth))
        return result;
    removeBytes(result, isWordSeparator);
    if (measure.fits(result, maxWidth))
        return result;
    collapseRuns(result);
    if (measure.fits(result, maxWidth))
        return result;
    for (const char* pair : {"ei", "ie", "ou", "ue"}) {
        removeAfterFirstByte(result, pair);
        if (measure.fits(result, maxWidth))
            return result;
    }
    for (const char* vowel : {"e", "a", "i", "o", "u"}) {
        removeAfterFirstByte(result, vowel);
        if (measure.fits(result, maxWidth))
            return result;
    }
    return result.substr(0, measure.fitLength(result, maxWidth));
}

// Splits on spaces and rejoins the words without them, then shrinks each word in stages, measuring
// after each. The stages remove separators and capitalise a leading ASCII letter, collapse runs,
// drop vowels after the first byte, and finally cut words to 5, 4, 3 and 2 bytes. Example: "hello
// world" becomes "HelloWorld", "HeloWorld", "HlWrld", then "HlWrl" at limit 3 and "HlWr" at limit
// 2.
std::string abbreviate(const std::string& text, std::int32_t maxWidth, const TextMeasure& measure) {
    maxWidth = std::max(0, maxWidth);
    if (measure.fits(text, maxWidth))
        return text;

    std::vector<std::string> words;
    for (std::size_t start = 0; start < text.size();) {
        // std::min turns npos into the text size, so the last word runs to the end. Repeated
        // spaces yield empty pieces, which are skipped.
        std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start)
            words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // Each check rebuilds result from the words, so result always holds the latest joined form,
    // including for the final cut.
    auto fitting = [&](std::string& out) {
        out = joined(words);
        return measure.fits(out, maxWidth);
    };
    std::string result;
    if (fitting(result))
        return result;

    for (std::string& word : words) {
        removeBytes(word, isWordSeparator);
        if (!word.empty() && word[0] >= 'a' && word[0] <= 'z')
            word[0] = static_cast<char>(word[0] - 'a' + 'A');
    }
    if (fitting(result))
        return result;
    for (std::string& word : words)
        collapseRuns(word);
    if (fitting(result))
        return result;
    for (std::string& word : words)
        removeVowelsAfterFirstByte(word);
    if (fitting(result))
        return result;
    // Words containing a digit are never cut here, so numbers stay whole.
    for (std::size_t limit : {5, 4, 3, 2}) {
        for (std::string& word : words) {
            if (word.size() > limit && word.find_first_of("0123456789") == std::string::npos)
                word.resize(limit);
        }
        if (fitting(result))
            return result;
    }
    return result.substr(0, measure.fitLength(result, maxWidth));
}

std::string replace(const std::string& text, const std::map<std::string, std::string>& replacements,
                    std::int32_t maxWidth, const TextMeasure& measure) {
    maxWidth = std::max(0, maxWidth);
    std::string result = text;
    if (measure.fits(result, maxWidth))
        return result;
    // std::map visits keys in ascending byte order. Each key is replaced everywhere, one
    // occurrence at a time, before the next key is tried. If no step fits, the replaced text goes
    // on to abbreviate.
    for (const auto& [key, replacement] : replacements) {
        // An empty key would match everywhere without end.
        if (key.empty())
            continue;
        // The next search starts after the inserted replacement, so text brought in by a
        // replacement is not searched again for the same key.
        for (std::size_t at = utf8FindNoCase(result, key, 0); at != std::string::npos;
             at = utf8FindNoCase(result, key, at + replacement.size())) {
            // Case folding can change byte lengths: replace what matched.
            result.replace(at, utf8CommonPrefixLength(result, key, at, false), replacement);
            if (measure.fits(result, maxWidth))
                return result;
        }
    }
    return abbreviate(result, maxWidth, measure);
}

}  // namespace VM::GP::DETAIL
