#pragma once
// A list of file paths as the shell passes them (CF_HDROP: a DROPFILES header
// and NUL-terminated names ending in an empty one).

#include "vm/uia/ClipBoardFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VM::UIA {

class FileListClipBoardFormat : public ClipBoardFormat {
public:
    FileListClipBoardFormat();

    void setPaths(std::vector<std::wstring> paths) { m_paths = std::move(paths); }
    const std::vector<std::wstring>& paths() const { return m_paths; }

    bool read(Block block) override;
    bool write(Block& block) const override;
    bool isFileList() const override { return true; }

    // The block as write() lays it out.
    static std::vector<std::uint8_t> encode(const std::vector<std::wstring>& paths);

private:
    std::vector<std::wstring> m_paths;
};

}  // namespace VM::UIA
