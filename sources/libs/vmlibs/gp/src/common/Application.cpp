#include "vm/gp/Application.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace VM::GP {

namespace {

constexpr std::size_t maxNameBytes = 255;

std::atomic<std::uint32_t> code{0x3F3F3F3Fu};

// The name is read from any thread (message-box captions), so it is guarded.
std::mutex nameMutex;
char name[maxNameBytes + 1] = "Velmora";

}  // namespace

void setApplicationCode(std::uint32_t value) { code.store(value); }

std::uint32_t applicationCode() { return code.load(); }

void setApplicationName(const char* value) {
    if (!value)
        return;
    const std::size_t length = strnlen(value, maxNameBytes);
    std::lock_guard<std::mutex> lock(nameMutex);
    std::memcpy(name, value, length);
    name[length] = '\0';
}

std::string applicationName() {
    std::lock_guard<std::mutex> lock(nameMutex);
    return name;
}

}  // namespace VM::GP
