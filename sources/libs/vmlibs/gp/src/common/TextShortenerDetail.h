/*
 * Declares the measuring adapter and the per-mode routines that TextShortener::shorten dispatches
 * to. TextMeasure turns the caller's two functions into width, fits and clamped fitLength queries
 * over std::string. Each mode function takes a TextMeasure by reference and returns the shortened
 * text as a new string, leaving its input untouched.
 */
#pragma once
// The pieces the text shortener's modes share.

#include "vm/gp/TextShortener.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace VM::GP::DETAIL {

class TextMeasure {
public:
    TextMeasure(const TextShortener::tTextWidthFunction& width, const TextShortener::tFitLengthFunction& fitLength)
        : m_width(width), m_fitLength(fitLength) {}

    std::int32_t width(const std::string& text) const { return m_width(text.c_str()); }
    // A width exactly equal to maxWidth counts as fitting.
    bool fits(const std::string& text, std::int32_t maxWidth) const { return width(text) <= maxWidth; }
    // Kept inside the text whatever the caller's function answers.
    std::size_t fitLength(const std::string& text, std::int32_t width) const;

private:
    // These are references, not copies, so the functions given to the constructor must outlive the
    // measure.
    const TextShortener::tTextWidthFunction& m_width;
    const TextShortener::tFitLengthFunction& m_fitLength;
};

// Code-point steps; throw std::out_of_range on invalid UTF-8.
std::size_t nextCodePoint(const std::string& text, std::size_t position);
std::size_t previousCodePoint(const std::string& text, std::size_t position);

// Each mode gets a non-empty text.
std::string shortenAtEnd(const std::string& text, const std::string& ellipsis, std::int32_t maxWidth,
                         const TextMeasure& measure);
std::string shortenAtStart(const std::string& text, const std::string& ellipsis, std::int32_t maxWidth,
                           const TextMeasure& measure);
std::string shortenPath(const std::string& text, const std::string& ellipsis, std::int32_t maxWidth,
                        bool withFolderNames, const TextMeasure& measure);
std::string removeVowels(const std::string& text, std::int32_t maxWidth, const TextMeasure& measure);
std::string abbreviate(const std::string& text, std::int32_t maxWidth, const TextMeasure& measure);
std::string replace(const std::string& text, const std::map<std::string, std::string>& replacements,
                    std::int32_t maxWidth, const TextMeasure& measure);
std::string shortenInMiddle(const std::string& text, const std::string& ellipsis, std::int32_t maxWidth,
                            const TextMeasure& measure);
std::string shortenBalanced(const std::string& text, const std::string& ellipsis, std::int32_t maxWidth,
                            const TextMeasure& measure);

}  // namespace VM::GP::DETAIL
