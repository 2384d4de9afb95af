/*
 * Estimates the heap bytes that a selector and its attribute tests take up. It uses the node,
 * heap-block and small-string sizes from StyleMemory.h. textHeapBytes is shared with the parser
 * and the sheet for the strings they charge.
 */
#include "style/StyleMemory.h"

namespace VM::VWL::DETAIL {
namespace {

// libstdc++ keeps up to 15 characters inside the string object.
constexpr std::size_t kSmallText = 15;

std::uint64_t attributeBytes(const AttibuteSelector& attributes) {
    std::uint64_t bytes = 0;
    for (const auto& [name, texts] : attributes.conditions()) {
        // Each attribute name costs a map node and its entry. Each of that name's rule texts then
        // costs another node and entry, plus its characters on the heap.
        bytes += kNodeBytes + sizeof(AttibuteSelector::tConditions::value_type);
        for (const auto& [rule, text] : texts)
            bytes += kNodeBytes + sizeof(AttibuteSelector::tRuleTexts::value_type) + textHeapBytes(text);
    }
    return bytes;
}

}  // namespace

// For example, 20 characters cost 20 + 1 + 16 = 37 bytes, while 15 or fewer cost 0.
std::uint64_t textHeapBytes(std::size_t length) { return length > kSmallText ? length + 1 + kHeapBlockBytes : 0; }

// Goes by capacity, not size, because a string may reserve more than it holds.
std::uint64_t textHeapBytes(const std::string& text) { return textHeapBytes(text.capacity()); }

std::uint64_t selectorBytes(const Selector& selector) {
    std::uint64_t bytes = sizeof(Selector) + attributeBytes(selector.attributes);
    for (const SimpleSelector& ancestor : selector.ancestors)
        bytes += kNodeBytes + sizeof(SimpleSelector) + attributeBytes(ancestor.attributes);
    return bytes;
}

}  // namespace VM::VWL::DETAIL
