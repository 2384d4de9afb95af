#pragma once
// The host back end's driver: answers each request of the device library with the next
// bytes of a script (the fuzz input), as a buggy or hostile device and driver might, but
// never beyond what DeviceIoControl allows (no more bytes than the output buffer holds).
// Requests a real driver would refuse from the host (unknown codes, malformed inputs) end
// the run: they are host faults.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace FuzzBackEnd {

class ScriptedDriver {
public:
    // The script for the next run; the bytes stay the caller's.
    void load(const std::uint8_t* data, std::size_t size);
    bool exhausted() const { return m_at >= m_size; }
    std::uint8_t next();

    // One request: a Windows error code, 0 for success. A spent script answers as a
    // device that is gone.
    std::uint32_t answer(std::uint32_t code, const void* input, std::uint32_t inputSize, void* output,
                         std::uint32_t outputSize, std::uint32_t* bytesReturned);

    // The image the host wrote, block after block, and whether the numbering held.
    const std::vector<std::uint8_t>& written() const { return m_written; }
    bool blocksInSequence() const { return m_inSequence; }
    bool endBlockSent() const { return m_endBlock; }

private:
    void download(const std::uint8_t* input, std::uint32_t inputSize);

    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_at = 0;
    std::vector<std::uint8_t> m_written;
    std::uint32_t m_nextBlock = 0;
    bool m_inSequence = true;
    bool m_endBlock = false;
};

ScriptedDriver& scriptedDriver();

}  // namespace FuzzBackEnd
