// decodeTga over arbitrary bytes, with the product's picture size limit.

#include "DecodeTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzDecode::decode(&VM::UIA::Picture::decodeTga, data, size);
    return 0;
}
