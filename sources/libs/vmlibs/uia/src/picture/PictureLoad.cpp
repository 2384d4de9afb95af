#include "vm/uia/Picture.h"

#include "vm/gp/IStorage.h"
#include "vm/gp/Stream.h"

namespace VM::UIA {

bool Picture::load(GP::Stream& stream, int unused, bool determineAlpha) {
    GP::IStorage* storage = stream.storage();
    const std::int64_t start = storage ? storage->tell() : -1;
    const auto rewind = [storage, start] {
        if (storage)
            storage->seek64(start, GP::IStorage::FromStart);
    };
    if (decodePng(stream, unused, determineAlpha))
        return true;
    rewind();
    if (decodeJpeg(stream, unused, determineAlpha))
        return true;
    rewind();
    return decodeTga(stream, unused, determineAlpha);
}

}  // namespace VM::UIA
