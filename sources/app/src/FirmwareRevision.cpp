/*
 * Formats controller revision words and compares them with the carried image's.
 */
#include "FirmwareRevision.h"

#include <boost/format.hpp>

namespace VM {

std::string revisionText(uint16_t bcdDevice) {
    // 0x0020 gives 0, then 2, then 0: "0.2.0".
    return (boost::format("%d.%d.%d") % (bcdDevice >> 8) % ((bcdDevice >> 4) & 0xF) % (bcdDevice & 0xF)).str();
}

bool isUpdateAvailable(uint16_t bcdDevice) { return bcdDevice < carriedRevisionWord; }

}  // namespace VM
