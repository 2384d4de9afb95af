#pragma once
// Streams over bytes in memory and test files, for the decoder tests.

#include "vm/gp/Log.h"
#include "vm/gp/MemoryStorage.h"
#include "vm/gp/Stream.h"
#include "vm/gp/Text.h"
#include "vm/uia/InputBudget.h"
#include "vm/uia/InputMeter.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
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

// A meter of a skin's whole memory and work, as the toolkit makes one.
inline std::shared_ptr<VM::UIA::InputMeter> skinMeter() {
    return std::make_shared<VM::UIA::InputMeter>(VM::UIA::InputBudget::kSkinMemoryBytes,
                                                 VM::UIA::InputBudget::kSkinWorkUnits);
}

// A read-only stream over bytes that the caller keeps alive.
struct MemoryStream {
    explicit MemoryStream(const Bytes& bytes) : stream(&storage) {
        storage.attach(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    }
    VM::GP::MemoryStorage storage;
    VM::GP::Stream stream;
};

// A stream over bytes that notes the most memory the meter holds at any read:
// what a decoder holds while it reads its file.
class WatchedStorage : public VM::GP::MemoryStorage {
public:
    explicit WatchedStorage(const VM::UIA::InputMeter& meter) : m_meter(meter) {}
    std::size_t read(void* destination, std::size_t length) override {
        m_mostHeld = std::max(m_mostHeld, m_meter.memoryHeld());
        return MemoryStorage::read(destination, length);
    }
    std::uint64_t mostHeld() const { return m_mostHeld; }

private:
    const VM::UIA::InputMeter& m_meter;
    std::uint64_t m_mostHeld = 0;
};

struct WatchedStream {
    WatchedStream(const Bytes& bytes, const VM::UIA::InputMeter& meter) : storage(meter), stream(&storage) {
        storage.attach(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    }
    WatchedStorage storage;
    VM::GP::Stream stream;
};

// The log's lines while it lives, each without its line end.
class LogLines {
public:
    LogLines() {
        VM::GP::Log::setOutput([this](const std::wstring& line) {
            std::string text = VM::GP::utf16ToUtf8(line);
            if (!text.empty() && text.back() == '\n')
                text.pop_back();
            m_lines.push_back(std::move(text));
        });
    }
    ~LogLines() { VM::GP::Log::setOutput({}); }
    const std::vector<std::string>& lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
};

}  // namespace DecodeTest
