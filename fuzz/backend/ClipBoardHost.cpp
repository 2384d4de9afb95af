// The clipboard's platform back end on the fuzzing host, where no system holds
// clipboard data: a block is a byte vector (the caller owns a written one), the
// two standard formats keep their standard numbers, and any other name gets the
// next free number of the registered range, once per process.

#include "vm/uia/ClipBoardFormat.h"

#include <map>
#include <new>
#include <vector>

namespace VM::UIA {

std::uint16_t clipboardFormatId(const std::string& name) {
    if (name == kTextFormatName)
        return 13;
    if (name == kFileListFormatName)
        return 15;
    static std::map<std::string, std::uint16_t> registered;
    const auto found = registered.emplace(name, static_cast<std::uint16_t>(0xC000 + registered.size()));
    return found.first->second;
}

std::uint16_t textClipboardFormatId() { return clipboardFormatId(kTextFormatName); }
std::uint16_t fileListClipboardFormatId() { return clipboardFormatId(kFileListFormatName); }
std::uint16_t internalClipboardFormatId() { return clipboardFormatId(internalFormatName()); }

bool RawDataClipBoardFormat::read(Block block) {
    const auto* bytes = static_cast<const std::vector<std::uint8_t>*>(block);
    return bytes != nullptr && decode(bytes->data(), bytes->size());
}

bool RawDataClipBoardFormat::write(Block& block) const {
    auto* bytes = new (std::nothrow) std::vector<std::uint8_t>(byteSize());
    if (bytes != nullptr)
        encode(bytes->data());
    block = bytes;
    return bytes != nullptr;
}

}  // namespace VM::UIA
