// decodeJpeg over arbitrary bytes, with the product's picture size limit; embedded ICC
// profiles go through libjpeg's own assembly.

#include "DecodeTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzDecode::decode(&VM::UIA::Picture::decodeJpeg, data, size);
    return 0;
}
