#pragma once
// What the records of a style sheet hold in memory, roughly as the C++ library
// and the Windows heap lay them out: what each is charged to the skin's meter.

#include "vm/gp/Identifier.h"
#include "vm/vwl/Selector.h"

#include <cstdint>
#include <string>

namespace VM::VWL::DETAIL {

// A heap block's own header on 64-bit Windows.
constexpr std::uint64_t kHeapBlockBytes = 16;
// A node of a std::map, std::set or std::list beside its value: its links and
// its block (a tree's colour and three links, a list's two links, rounded up).
constexpr std::uint64_t kNodeBytes = 32 + kHeapBlockBytes;
// The block std::make_shared makes beside its object: the two counts and the vtable.
constexpr std::uint64_t kSharedBlockBytes = 16 + kHeapBlockBytes;

// A name interned for the process (see GP::Identifier), beside its characters.
constexpr std::uint64_t kIdentifierBytes = sizeof(GP::DETAIL::IdentifierEntry) + kHeapBlockBytes;

// The characters a text of this length keeps on the heap: none within the
// string's own small buffer.
std::uint64_t textHeapBytes(std::size_t length);
std::uint64_t textHeapBytes(const std::string& text);
// A selector with its attribute tests and ancestors, its own object included.
std::uint64_t selectorBytes(const Selector& selector);

}  // namespace VM::VWL::DETAIL
