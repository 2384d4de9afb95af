#pragma once
// The 6-byte DFU_GETSTATUS record of USB DFU 1.1, also carrying the download's own
// failure codes.

#include <cstdint>

namespace VM::VHL2 {

struct DFUStatus {
    uint8_t bStatus = 0;
    uint8_t bwPollTimeout[3] = {0, 0, 0};  // 24-bit little-endian, milliseconds
    uint8_t bState = 0;
    uint8_t iString = 0;

    uint32_t pollTimeoutMs() const {
        return uint32_t(bwPollTimeout[0]) | uint32_t(bwPollTimeout[1]) << 8 | uint32_t(bwPollTimeout[2]) << 16;
    }
};
static_assert(sizeof(DFUStatus) == 6, "the driver's record");

// DFU 1.1 states the library acts on.
enum eDfuState : uint8_t {
    eDfuAppIdle = 0,
    eDfuIdle = 2,
    eDfuDownloadSync = 3,
    eDfuDownloadBusy = 4,
    eDfuDownloadIdle = 5,
    eDfuManifestSync = 6,
    eDfuManifest = 7,
    eDfuManifestWaitReset = 8,
    eDfuError = 10,
};

// DFU 1.1 status codes; the download reports 1, 3 and 14 for failures it finds itself.
enum eDfuStatusCode : uint8_t {
    eDfuStatusOk = 0,
    eDfuErrTarget = 1,
    eDfuErrWrite = 3,
    eDfuErrUnknown = 14,
};

}  // namespace VM::VHL2
