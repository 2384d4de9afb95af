#include "vm/uia/Picture.h"

#include "vm/uia/ImageKernels.h"
#include "vm/uia/InputBudget.h"

#include <cmath>
#include <cstdint>
#include <new>

namespace VM::UIA {

namespace {

// A margin at another scale, held to int32 (lroundf has no result beyond long);
// whether it still fits the picture is checked where it is used.
std::int32_t scaledMargin(std::int32_t margin, float factor) {
    const float scaled = static_cast<float>(margin) * factor;
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f))
        return scaled > 0 ? INT32_MAX : INT32_MIN;
    return static_cast<std::int32_t>(std::lroundf(scaled));
}

}  // namespace

std::unique_ptr<Picture> Picture::createScaled(float factor, bool nearest) const {
    const float scaledWidth = static_cast<float>(m_width) * factor;
    const float scaledHeight = static_cast<float>(m_height) * factor;
    // Also false for NaN; lroundf has no result beyond long.
    if (!(scaledWidth >= 0.0f && scaledWidth < 2147483648.0f && scaledHeight >= 0.0f && scaledHeight < 2147483648.0f))
        return nullptr;
    // A copy is cached like a decoded picture and held to the same limit.
    const auto width = static_cast<std::uint32_t>(std::lroundf(scaledWidth));
    const auto height = static_cast<std::uint32_t>(std::lroundf(scaledHeight));
    if (!decodedSizeAllowed(width, height))
        return nullptr;
    const InputMeter::WorkTime time(m_budget.meter.get());
    auto scaled = std::make_unique<Picture>();
    // Charged like the picture itself: its pixels, then the work of making them.
    scaled->setBudget({m_budget.meter});
    scaled->setHasAlpha(hasAlpha());
    scaled->setFrameOrientation(frameOrientation());
    scaled->setFrameCount(frameCount());
    scaled->setFixedTopBottom(fixedMarginFlags() & kFixedTopBottom);
    scaled->setFixedLeftRight(fixedMarginFlags() & kFixedLeftRight);
    // A copy without pixels would stand in for the picture at this scale: no copy at all.
    try {
        if (!scaled->resize(width, height, true))
            return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    const std::uint64_t pixels = std::uint64_t{width} * height + std::uint64_t(m_width) * std::uint64_t(m_height);
    if (!scaled->chargeWork("scaled copy", pixels * InputBudget::kPictureCopyPixelWork))
        return nullptr;
    scaled->setFixedTop(scaledMargin(fixedTop(), factor));
    scaled->setFixedBottom(scaledMargin(fixedBottom(), factor));
    scaled->setFixedLeft(scaledMargin(fixedLeft(), factor));
    scaled->setFixedRight(scaledMargin(fixedRight(), factor));
    try {
        if (m_pixels && scaled->pixels())
            ImageKernels::resize(m_pixels, m_width, m_height, scaled->pixels(), scaled->width(), scaled->height(),
                                 nearest ? ImageKernels::ResizeMode::Nearest : ImageKernels::ResizeMode::Linear);
    } catch (const std::bad_alloc&) {
        return nullptr;  // the kernel's sample tables
    }
    return scaled;
}

std::string scaledPictureName(std::string name, float scale) {
    if (scale == 1.0f || std::isnan(scale))
        return name;
    const std::size_t slash = name.find_last_of("/\\");
    // A separator at the very start is the root folder and stays.
    const std::string parent = slash == std::string::npos ? std::string() : name.substr(0, slash == 0 ? 1 : slash);
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    // The extension starts at the last dot, unless the name is only dots or starts with that dot.
    std::size_t dot = file.find_last_of('.');
    if (dot == 0 || file == ".." || dot == std::string::npos)
        dot = file.size();
    const std::string renamed = file.substr(0, dot) + "@2x" + file.substr(dot);
    if (parent.empty())
        return renamed;
    return parent.back() == '/' || parent.back() == '\\' ? parent + renamed : parent + '\\' + renamed;
}

}  // namespace VM::UIA
