/*
 * Reads and writes fixed-size integers through the attached storage, reversing bytes whenever
 * m_byteOrder is not NativeByteOrder. With no storage attached, writes return 0 and reads yield
 * zero.
 */
#include "vm/gp/Stream.h"

#include <boost/endian/conversion.hpp>

#include <cstring>

namespace VM::GP {

Stream::~Stream() = default;

void Stream::readBytes(void* destination, std::size_t length) {
    // Zeroing first means that a short read, or a missing storage, leaves zero bytes in the part
    // not read. The integer readers therefore never return uninitialised values.
    std::memset(destination, 0, length);
    if (m_storage)
        m_storage->read(destination, length);
}

std::size_t Stream::writeBytes(const void* source, std::size_t length) {
    return m_storage ? m_storage->write(source, length) : 0;
}

std::uint8_t Stream::readUInt8() {
    std::uint8_t value;
    readBytes(&value, sizeof value);
    return value;
}

std::uint16_t Stream::readUInt16() {
    std::uint16_t value;
    readBytes(&value, sizeof value);
    return m_byteOrder == NativeByteOrder ? value : boost::endian::endian_reverse(value);
}

std::int32_t Stream::readInt32() { return static_cast<std::int32_t>(readUInt32()); }

std::uint32_t Stream::readUInt32() {
    std::uint32_t value;
    readBytes(&value, sizeof value);
    return m_byteOrder == NativeByteOrder ? value : boost::endian::endian_reverse(value);
}

std::size_t Stream::writeUInt8(std::uint8_t value) { return writeBytes(&value, sizeof value); }

// The signed forms reuse the unsigned ones through a cast, so a negative value keeps its
// two's-complement bits and byte order handling.
std::size_t Stream::writeInt32(std::int32_t value) { return writeUInt32(static_cast<std::uint32_t>(value)); }

std::size_t Stream::writeUInt32(std::uint32_t value) {
    if (m_byteOrder != NativeByteOrder)
        value = boost::endian::endian_reverse(value);
    return writeBytes(&value, sizeof value);
}

}  // namespace VM::GP
