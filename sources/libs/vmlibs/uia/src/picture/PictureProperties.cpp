/*
 * Holds a picture's alpha flag, frame layout and fixed-margin settings, and moves them to and from
 * a stream. Each setter stores its value and then calls onPropertiesChanged, as read does once
 * after loading every field, so whatever reacts to that hook sees each change; write does not call
 * it. read and write handle the same nine fields in the same order, and the stream layout depends
 * on that order.
 */
#include "vm/uia/PictureProperties.h"

#include "vm/gp/Stream.h"

namespace VM::UIA {

void PictureProperties::setHasAlpha(bool hasAlpha) {
    m_hasAlpha = hasAlpha;
    onPropertiesChanged();
}

void PictureProperties::setHorizontalFrames(bool horizontal) {
    // Horizontal is stored as 2 and anything else as 1.
    m_frameOrientation = horizontal ? 2 : 1;
    onPropertiesChanged();
}

void PictureProperties::setFrameOrientation(std::int32_t orientation) {
    m_frameOrientation = orientation;
    onPropertiesChanged();
}

void PictureProperties::setFrameCount(std::int32_t count) {
    m_frameCount = count;
    onPropertiesChanged();
}

void PictureProperties::setFixedTopBottom(bool fixed) {
    // Clearing masks with the left/right bit alone, so every other bit in the flags is dropped as
    // well.
    if (fixed)
        m_fixedMarginFlags |= kFixedTopBottom;
    else
        m_fixedMarginFlags &= kFixedLeftRight;
    onPropertiesChanged();
}

void PictureProperties::setFixedLeftRight(bool fixed) {
    // Mirror of setFixedTopBottom: clearing keeps only the top/bottom bit.
    if (fixed)
        m_fixedMarginFlags |= kFixedLeftRight;
    else
        m_fixedMarginFlags &= kFixedTopBottom;
    onPropertiesChanged();
}

void PictureProperties::setFixedTop(std::int32_t margin) {
    m_fixedTop = margin;
    onPropertiesChanged();
}

void PictureProperties::setFixedBottom(std::int32_t margin) {
    m_fixedBottom = margin;
    onPropertiesChanged();
}

void PictureProperties::setFixedLeft(std::int32_t margin) {
    m_fixedLeft = margin;
    onPropertiesChanged();
}

void PictureProperties::setFixedRight(std::int32_t margin) {
    m_fixedRight = margin;
    onPropertiesChanged();
}

bool PictureProperties::read(GP::Stream& stream) {
    // The version is read and not checked.
    stream.readUInt32();  // version
    m_hasAlpha = stream.readUInt8() != 0;
    m_frameOrientation = static_cast<std::int32_t>(stream.readUInt32());
    m_frameCount = static_cast<std::int32_t>(stream.readUInt32());
    m_fixedMarginFlags = stream.readUInt32();
    m_fixedTop = stream.readInt32();
    m_fixedBottom = stream.readInt32();
    m_fixedLeft = stream.readInt32();
    m_fixedRight = stream.readInt32();
    onPropertiesChanged();
    return true;
}

bool PictureProperties::write(GP::Stream& stream) {
    stream.writeUInt32(1);
    stream.writeUInt8(m_hasAlpha ? 1 : 0);
    stream.writeUInt32(static_cast<std::uint32_t>(m_frameOrientation));
    stream.writeUInt32(static_cast<std::uint32_t>(m_frameCount));
    stream.writeUInt32(m_fixedMarginFlags);
    stream.writeInt32(m_fixedTop);
    stream.writeInt32(m_fixedBottom);
    stream.writeInt32(m_fixedLeft);
    stream.writeInt32(m_fixedRight);
    return true;
}

}  // namespace VM::UIA
