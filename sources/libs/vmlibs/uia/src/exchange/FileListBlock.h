#pragma once
// The CF_HDROP block without Win32: a 20-byte DROPFILES header (offset of the
// names, drop point, non-client flag, wide flag) and the names after it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VM::UIA::DETAIL {

constexpr std::size_t kDropFilesHeaderSize = 20;

using AnsiToWide = std::wstring (*)(const char* text, std::size_t length);

std::vector<std::uint8_t> encodeFileList(const std::vector<std::wstring>& paths);

// The block comes from any program, so nothing in it is trusted: the names
// must start inside the block and after the header, and reading stops at the
// block's end even when the final empty name is missing. A name that the end
// cuts off is dropped rather than handed on as a different, shorter path.
// False only when the header or the offset of the names is unusable.
bool decodeFileList(const std::uint8_t* block, std::size_t size, AnsiToWide ansiToWide,
                    std::vector<std::wstring>& paths);

}  // namespace VM::UIA::DETAIL
