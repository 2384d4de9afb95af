#pragma once
// Drawing properties that travel with a picture resource: alpha, animation
// frames and the fixed (9-slice) margins.

#include <cstdint>

namespace VM::GP {
class Stream;
}

namespace VM::UIA {

class PictureProperties {
public:
    // Fixed-margin flag bits.
    static constexpr std::uint32_t kFixedTopBottom = 0x1;
    static constexpr std::uint32_t kFixedLeftRight = 0x2;
    // Size of the stored record written by write().
    static constexpr int kStoredSize = 33;

    PictureProperties() = default;
    virtual ~PictureProperties() = default;

    virtual void setHasAlpha(bool hasAlpha);
    virtual void setHorizontalFrames(bool horizontal);
    virtual void setFrameOrientation(std::int32_t orientation);
    virtual void setFrameCount(std::int32_t count);
    virtual void setFixedTopBottom(bool fixed);
    virtual void setFixedLeftRight(bool fixed);
    virtual void setFixedTop(std::int32_t margin);
    virtual void setFixedBottom(std::int32_t margin);
    virtual void setFixedLeft(std::int32_t margin);
    virtual void setFixedRight(std::int32_t margin);
    // The stored record; read trusts the stream and always reports success.
    virtual bool read(GP::Stream& stream);
    virtual bool write(GP::Stream& stream);
    virtual void onPropertiesChanged() {}

    bool hasAlpha() const { return m_hasAlpha; }
    // 1: frames stacked vertically; anything else: side by side.
    std::int32_t frameOrientation() const { return m_frameOrientation; }
    std::int32_t frameCount() const { return m_frameCount; }
    std::uint32_t fixedMarginFlags() const { return m_fixedMarginFlags; }
    std::int32_t fixedTop() const { return m_fixedTop; }
    std::int32_t fixedBottom() const { return m_fixedBottom; }
    std::int32_t fixedLeft() const { return m_fixedLeft; }
    std::int32_t fixedRight() const { return m_fixedRight; }

protected:
    PictureProperties(const PictureProperties&) = default;
    PictureProperties& operator=(const PictureProperties&) = default;

private:
    bool m_hasAlpha = false;
    std::int32_t m_frameOrientation = 1;
    std::int32_t m_frameCount = 0;
    std::uint32_t m_fixedMarginFlags = 0;
    std::int32_t m_fixedTop = 0;
    std::int32_t m_fixedBottom = 0;
    std::int32_t m_fixedLeft = 0;
    std::int32_t m_fixedRight = 0;
};

}  // namespace VM::UIA
