#pragma once
// Streams over bytes in memory and test files, for the decoder tests.

#include "vm/gp/Log.h"
#include "vm/gp/MemoryStorage.h"
#include "vm/gp/Stream.h"
#include "vm/gp/Text.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace DecodeTest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes readDataFile(const std::string& name) {
    std::ifstream in(std::string(UIA_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The font tests' font: Debian's DejaVuSans, also the test program's "TTFd" resource 1.
inline Bytes readTestFont() {
    std::ifstream in(UIA_TEST_FONT, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A read-only stream over bytes that the caller keeps alive.
struct MemoryStream {
    explicit MemoryStream(const Bytes& bytes) : stream(&storage) {
        storage.attach(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    }
    VM::GP::MemoryStorage storage;
    VM::GP::Stream stream;
};

// The log's lines while it lives.
class LogLines {
public:
    LogLines() {
        VM::GP::Log::setOutput([this](const std::wstring& line) { m_lines.push_back(VM::GP::utf16ToUtf8(line)); });
    }
    ~LogLines() { VM::GP::Log::setOutput({}); }
    const std::vector<std::string>& lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
};

}  // namespace DecodeTest
