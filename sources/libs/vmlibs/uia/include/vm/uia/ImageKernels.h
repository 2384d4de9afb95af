#pragma once
// Kernels on rows of 32-bit BGRA pixels (8 bits per channel, straight alpha).

#include <cstddef>
#include <cstdint>

namespace VM::UIA::ImageKernels {

// n copies of value.
void fill32(std::uint32_t* destination, std::size_t count, std::uint32_t value);

// Source OVER destination in place, inputs not premultiplied; strides in bytes.
//   colour = round_even((sc*sa + dc*(255-sa)*da/255) / 255), in float
//   alpha  = sa + rounded (255-sa)*da / 255
// The colour is not divided by the resulting alpha.
void alphaCompositeOver(const std::uint8_t* source, int sourceStride, std::uint8_t* destination, int destinationStride,
                        int width, int height);

// One pixel of alphaCompositeOver, for callers and tests that need a single value.
std::uint32_t compositeOverPixel(std::uint32_t source, std::uint32_t destination);

enum class ResizeMode { Nearest, Linear };

// Resamples a whole picture; pixel centres map onto pixel centres, linear
// interpolation replicates the border pixels. Strides are width * 4.
void resize(const std::uint32_t* source, int sourceWidth, int sourceHeight, std::uint32_t* destination,
            int destinationWidth, int destinationHeight, ResizeMode mode);

}  // namespace VM::UIA::ImageKernels
