#pragma once
// What the library knows of the system and the processor, read at start-up.

#include <cstdint>
#include <string>

namespace VM::GP {

struct SystemInfo {
    enum eOSKind : std::int32_t {
        kOSUnknown = 0,
        kOSBeforeVista = 1,  // Windows before 6.0
        kOSNative = 2,       // 6.0 or later, native process
        kOSWow64 = 3,        // 32-bit process on 64-bit Windows
    };

    std::int32_t osKind = kOSUnknown;
    std::int32_t osMajorVersion = 0;
    std::int32_t osMinorVersion = 0;
    std::int32_t osThirdVersion = 0;  // service pack, or build number when the probe found nothing
    std::int32_t uiLanguageIndex = 0;
    std::int32_t localeLanguageIndex = 0;
    std::int32_t logicalProcessors = 0;
    std::int32_t cores = 0;
    std::int32_t packages = 0;
    std::int32_t coresPerPackage = 0;
    std::int32_t logicalPerCore = 0;
    std::int32_t cpuVendor = 0;  // 1 Intel, 2 AMD, 5 Cyrix, 6 Transmeta, 7 Apple (emulated), 0 other
    std::int32_t cpuClass = 0;
    std::int32_t cpuFamily = 0;
    std::int32_t cpuModel = 0;
    std::int32_t cpuStepping = 0;
    std::uint32_t cpuFeatures = 0;   // 0x1 MMX, 0x2 SSE, 0x4 3DNow!, 0x8 SSE2, 0x10 SSE3, 0x20 SSSE3, 0x40 SSE4a, 0x80
                                     // SSE4.1, 0x100 SSE4.2, 0x200 AVX
    std::uint32_t cpuFeatures2 = 0;  // 0x1 several logical per core, 0x2 long mode, 0x4 no-execute, 0x8 several cores
                                     // per package, 0x10 CMPXCHG16B
    std::string cpuBrand;
    std::string computerName;
    std::int32_t cpuMHz = 0;

    // Fills the process-wide record; false leaves it unchanged.
    static bool init();
};

// A copy of the process-wide record (zero before SystemInfo::init).
SystemInfo systemInfo();

}  // namespace VM::GP
