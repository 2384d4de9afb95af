#pragma once
// What a window's paint handler draws with: it copies one finished picture to
// the screen (the picture holds the content at the paint's content scale).

namespace VM::UIA {

class Picture;

class DeviceContext {
public:
    DeviceContext() = default;
    virtual ~DeviceContext() = default;
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // Copies the part of the picture that the paint needs; nothing outside a
    // paint or for a picture without pixels. transparent is accepted and unused.
    virtual void drawPicture(const Picture* picture, bool transparent) = 0;
    // The content scale of the current paint.
    virtual float scale() const = 0;
};

}  // namespace VM::UIA
