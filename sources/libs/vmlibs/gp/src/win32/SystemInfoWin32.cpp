/*
 * Gathers the OS version and kind, the UI and locale languages, processor identity, features,
 * counts and speed, and the computer name into one SystemInfo record. init fills a local record
 * step by step from Windows version APIs, CPUID leaves and functions looked up at run time, then
 * publishes it under recordMutex; systemInfo returns a copy under the same lock. Later steps rely
 * on earlier ones: readProcessor runs after logicalProcessors is set, countProcessors falls back
 * on the ratios readProcessor found, and processorMHz sizes its buffer by the resulting logical
 * count.
 */
#include "vm/gp/SystemInfo.h"

#include "common/SystemInfoDetail.h"
#include "vm/gp/Text.h"

#include <windows.h>

#include <cpuid.h>

#include <algorithm>
#include <bitset>
#include <cstring>
#include <mutex>
#include <vector>

namespace VM::GP {

namespace {

// Guards record: init replaces it whole and systemInfo copies it whole, so a reader never sees a
// half-written record.
std::mutex recordMutex;
SystemInfo record;

// All three zero means the probe found nothing, and init then uses the GetVersionExW values.
struct tVersion {
    std::int32_t major = 0, minor = 0, servicePack = 0;
};

// True when the running system is at least major.minor with at least that service pack; each of
// the three fields gets a greater-or-equal condition for VerifyVersionInfoW.
bool versionAtLeast(DWORD major, DWORD minor, WORD servicePack) {
    OSVERSIONINFOEXW wanted = {};
    wanted.dwOSVersionInfoSize = sizeof(wanted);
    wanted.dwMajorVersion = major;
    wanted.dwMinorVersion = minor;
    wanted.wServicePackMajor = servicePack;
    ULONGLONG conditions = 0;
    conditions = VerSetConditionMask(conditions, VER_MAJORVERSION, VER_GREATER_EQUAL);
    conditions = VerSetConditionMask(conditions, VER_MINORVERSION, VER_GREATER_EQUAL);
    conditions = VerSetConditionMask(conditions, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, conditions) != FALSE;
}

// GetVersionExW may be told an older version than the true one; the probe is not.
const tVersion& probedVersion() {
    // A function-local static, so the probes run once, on the first call, and C++ makes that first
    // initialisation thread-safe.
    static const tVersion probed = [] {
        tVersion v;
        // Each probe feeds the next: minor is asked only under the major found, and service pack
        // under both.
        v.major = DETAIL::greatestAccepted([](std::int32_t n) { return versionAtLeast(n, 0, 0); });
        v.minor = DETAIL::greatestAccepted([&](std::int32_t n) { return versionAtLeast(v.major, n, 0); });
        // wServicePackMajor is a WORD, so candidates above 0xFFFF are refused before the cast
        // could wrap them.
        v.servicePack = DETAIL::greatestAccepted(
            [&](std::int32_t n) { return n <= 0xFFFF && versionAtLeast(v.major, v.minor, static_cast<WORD>(n)); });
        return v;
    }();
    return probed;
}

// The four registers of one CPUID query in eax, ebx, ecx, edx order; the brand code copies them as
// raw bytes in that order.
struct tCpuid {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

tCpuid cpuid(unsigned leaf, unsigned subleaf = 0) {
    tCpuid r;
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

// Leaf 0 returns the vendor text in ebx, edx, ecx order, twelve bytes with no terminator, hence
// the zeroed 13-byte buffer; an unlisted vendor yields 0.
std::int32_t vendorCode(const tCpuid& leaf0) {
    char vendor[13] = {};
    std::memcpy(vendor, &leaf0.ebx, 4);
    std::memcpy(vendor + 4, &leaf0.edx, 4);
    std::memcpy(vendor + 8, &leaf0.ecx, 4);
    const struct {
        const char* name;
        std::int32_t code;
    } vendors[] = {
        {"GenuineIntel", 1}, {"AuthenticAMD", 2}, {"CyrixInstead", 5}, {"GenuineTMx86", 6}, {"VirtualApple", 7},
    };
    for (const auto& v : vendors)
        if (std::strcmp(vendor, v.name) == 0)
            return v.code;
    return 0;
}

// Maps vendor code and family, and for vendor 1 family 6 also the model, to a class number; any
// other combination gives 0. Example: vendor 1, family 6, model 10 gives 1; model 13 gives 3.
std::int32_t cpuClass(std::int32_t vendor, std::int32_t family, std::int32_t model) {
    if (vendor == 1 && family == 6)
        return model < 13 ? 1 : 3;
    if (vendor == 1 && family == 15)
        return 2;
    if (vendor == 2 && family == 6)
        return 4;
    if (vendor == 2 && family == 15)
        return 5;
    return 0;
}

// Starts from no features, one core per package and one logical per core, so a CPU that lacks a
// leaf leaves usable values.
void readProcessor(SystemInfo& info) {
    const tCpuid leaf0 = cpuid(0);
    const unsigned maxLeaf = leaf0.eax;
    const unsigned maxExtended = cpuid(0x80000000).eax;
    info.cpuVendor = vendorCode(leaf0);
    info.cpuFeatures = 0;
    info.cpuFeatures2 = 0;
    info.coresPerPackage = 1;
    info.logicalPerCore = 1;

    // Leaf 1 eax holds stepping in bits 0-3, model in 4-7 and family in 8-11: eax 0x306A9 gives
    // stepping 9, model 10, family 6.
    if (maxLeaf >= 1) {
        const tCpuid leaf1 = cpuid(1);
        info.cpuStepping = leaf1.eax & 0xF;
        info.cpuModel = (leaf1.eax >> 4) & 0xF;
        info.cpuFamily = (leaf1.eax >> 8) & 0xF;
        const struct {
            unsigned reg, bit, flag;
        } bits[] = {
            {leaf1.edx, 23, 0x1}, {leaf1.edx, 25, 0x2},  {leaf1.edx, 26, 0x8},   {leaf1.ecx, 0, 0x10},
            {leaf1.ecx, 9, 0x20}, {leaf1.ecx, 19, 0x80}, {leaf1.ecx, 20, 0x100}, {leaf1.ecx, 28, 0x200},
        };
        // Each row sets its flag in cpuFeatures when its bit is set in the given leaf 1 register.
        for (const auto& b : bits)
            if (b.reg & (1u << b.bit))
                info.cpuFeatures |= b.flag;
        if (leaf1.ecx & (1u << 13))
            info.cpuFeatures2 |= 0x10;

        if (info.cpuVendor == 1) {
            // ebx bits 16-23 are read as the logical count per package only when edx bit 28 is
            // set; otherwise one is assumed.
            const int logicalPerPackage = (leaf1.edx & (1u << 28)) ? static_cast<int>((leaf1.ebx >> 16) & 0xFF) : 1;
            if (maxLeaf >= 4)
                info.coresPerPackage = static_cast<int>((cpuid(4, 0).eax >> 26) & 0x3F) + 1;
            // Example: 16 logical per package over 8 cores gives 2 per core; divisor and result
            // are both kept at least 1.
            info.logicalPerCore = std::max(1, logicalPerPackage / std::max(1, info.coresPerPackage));
        }
    }
    // Computed after leaf 1 so family and model are the ones just read.
    info.cpuClass = cpuClass(info.cpuVendor, info.cpuFamily, info.cpuModel);

    if (maxExtended >= 0x80000001) {
        const tCpuid extended = cpuid(0x80000001);
        if (extended.edx & (1u << 29))
            info.cpuFeatures2 |= 0x2;
        if (extended.edx & (1u << 20))
            info.cpuFeatures2 |= 0x4;
        if (info.cpuVendor == 2) {
            if (extended.ecx & (1u << 6))
                info.cpuFeatures |= 0x40;
            if (extended.edx & (1u << 31))
                info.cpuFeatures |= 0x4;
        }
    }
    // For vendor 2, extended leaf 0x80000008 ecx bits 0-7 hold cores minus one, and this count
    // replaces any earlier one.
    if (info.cpuVendor == 2 && maxExtended >= 0x80000008)
        info.coresPerPackage = static_cast<int>(cpuid(0x80000008).ecx & 0xFF) + 1;
    // Tested after both vendor paths so the two flags follow the final counts.
    if (info.coresPerPackage > 1)
        info.cpuFeatures2 |= 0x8;
    if (info.logicalPerCore > 1)
        info.cpuFeatures2 |= 0x1;

    info.cpuBrand = "<Unkown>";
    // Leaves 0x80000002 to 0x80000004 give 16 bytes each, 48 in all; the 49th byte stays zero as
    // the terminator.
    if (maxExtended >= 0x80000004) {
        char brand[49] = {};
        for (unsigned i = 0; i < 3; ++i) {
            const tCpuid part = cpuid(0x80000002 + i);
            std::memcpy(brand + i * 16, &part, 16);
        }
        const char* text = brand;
        // Leading spaces are skipped; a brand that is empty or all spaces keeps the placeholder.
        while (*text == ' ')
            ++text;
        if (*text)
            info.cpuBrand = text;
    }
}

// Prefers the counts from GetLogicalProcessorInformation; when it is missing, fails or gives
// inconsistent numbers, derives cores and packages by dividing the CPUID ratios into the logical
// count.
void countProcessors(SystemInfo& info) {
    using tGetInformation = BOOL(WINAPI*)(PSYSTEM_LOGICAL_PROCESSOR_INFORMATION, PDWORD);
    // Looked up at run time, so a kernel32 without the function leaves getInformation null and the
    // fallback is used.
    const auto getInformation = reinterpret_cast<tGetInformation>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetLogicalProcessorInformation")));
    std::int32_t cores = 0, logical = 0, packages = 0;
    if (getInformation) {
        std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> entries(16);
        DWORD bytes = static_cast<DWORD>(entries.size() * sizeof(entries[0]));
        BOOL ok = getInformation(entries.data(), &bytes);
        // On ERROR_INSUFFICIENT_BUFFER the call sets bytes to the size it needs; the vector grows
        // to that many entries plus one and the call is retried.
        while (!ok && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
            entries.resize(bytes / sizeof(entries[0]) + 1);
            bytes = static_cast<DWORD>(entries.size() * sizeof(entries[0]));
            ok = getInformation(entries.data(), &bytes);
        }
        if (ok) {
            for (std::size_t i = 0; i < bytes / sizeof(entries[0]); ++i) {
                if (entries[i].Relationship == RelationProcessorCore) {
                    ++cores;
                    // Each core entry's mask has one bit per logical processor of that core.
                    logical += static_cast<std::int32_t>(std::bitset<64>(entries[i].ProcessorMask).count());
                } else if (entries[i].Relationship == RelationProcessorPackage) {
                    ++packages;
                }
            }
        }
    }
    // Used only when consistent. Example: 2 package entries and 8 core entries of 2 bits each give
    // cores 8, logical 16, 4 cores per package and 2 logical per core.
    if (packages > 0 && cores >= packages && logical >= cores) {
        info.cores = cores;
        info.packages = packages;
        info.logicalProcessors = logical;
        info.coresPerPackage = cores / packages;
        info.logicalPerCore = logical / cores;
    } else {
        // Fallback example: 8 logical at 2 per core gives 4 cores, and at 4 cores per package 1
        // package; each is at least 1.
        info.cores = std::max(1, info.logicalProcessors / std::max(1, info.logicalPerCore));
        info.packages = std::max(1, info.cores / std::max(1, info.coresPerPackage));
    }
}

std::int32_t processorMHz(std::int32_t logicalProcessors) {
    // PROCESSOR_POWER_INFORMATION, one per logical processor.
    struct tPowerInformation {
        ULONG number, maxMhz, currentMhz, mhzLimit, maxIdleState, currentIdleState;
    };
    using tCallNtPowerInformation = LONG(WINAPI*)(int, void*, ULONG, void*, ULONG);
    // Loaded only for this call and freed before returning; the answer is already copied into the
    // local entries by then.
    const HMODULE powrprof = LoadLibraryW(L"powrprof.dll");
    if (!powrprof)
        return 0;
    const auto call = reinterpret_cast<tCallNtPowerInformation>(
        reinterpret_cast<void (*)()>(GetProcAddress(powrprof, "CallNtPowerInformation")));
    // One entry per logical processor, at least one; only the first entry's maxMhz is returned.
    std::vector<tPowerInformation> entries(std::max(1, logicalProcessors));
    const int processorInformation = 11;
    // A missing function counts as a failed call; only status 0 yields a speed, anything else
    // gives 0 MHz.
    const LONG status = call ? call(processorInformation, nullptr, 0, entries.data(),
                                    static_cast<ULONG>(entries.size() * sizeof(entries[0])))
                             : -1;
    FreeLibrary(powrprof);
    return status == 0 ? static_cast<std::int32_t>(entries[0].maxMhz) : 0;
}

std::string readComputerName() {
    // On success GetComputerNameW sets length to the characters written, without the terminator,
    // and only that many are converted.
    wchar_t name[257] = {};
    DWORD length = 256;
    if (!GetComputerNameW(name, &length))
        return std::string();
    return utf16ToUtf8(name, length);
}

}  // namespace

// Returns false without touching the record when no version can be read or the platform is not NT;
// the retry asks GetVersionExW for the basic structure after the extended one was refused.
bool SystemInfo::init() {
    OSVERSIONINFOEXW version = {};
    version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version))) {
        version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
        if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version)))
            return false;
    }
    if (version.dwPlatformId != VER_PLATFORM_WIN32_NT)
        return false;

    SystemInfo info;
    // Below major 6 WOW64 is not checked; otherwise a 32-bit process on 64-bit Windows is marked
    // kOSWow64.
    if (version.dwMajorVersion < 6) {
        info.osKind = kOSBeforeVista;
    } else {
        BOOL wow64 = FALSE;
        info.osKind = IsWow64Process(GetCurrentProcess(), &wow64) && wow64 ? kOSWow64 : kOSNative;
    }

    const tVersion& probed = probedVersion();
    // The probed numbers win; only an all-zero probe falls back on the reported version, with the
    // build number as the third part.
    if (probed.major || probed.minor || probed.servicePack) {
        info.osMajorVersion = probed.major;
        info.osMinorVersion = probed.minor;
        info.osThirdVersion = probed.servicePack;
    } else {
        info.osMajorVersion = static_cast<std::int32_t>(version.dwMajorVersion);
        info.osMinorVersion = static_cast<std::int32_t>(version.dwMinorVersion);
        info.osThirdVersion = static_cast<std::int32_t>(version.dwBuildNumber);
    }

    info.uiLanguageIndex = DETAIL::languageIndex(GetUserDefaultUILanguage());
    info.localeLanguageIndex = DETAIL::languageIndex(LANGIDFROMLCID(GetUserDefaultLCID()));

    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
    // Must come before readProcessor, countProcessors and processorMHz, which divide or size by
    // this count.
    info.logicalProcessors = static_cast<std::int32_t>(system.dwNumberOfProcessors);
    readProcessor(info);
    countProcessors(info);
    info.cpuMHz = processorMHz(info.logicalProcessors);
    info.computerName = readComputerName();

    // Only the finished record is published, under the lock.
    std::lock_guard<std::mutex> lock(recordMutex);
    record = info;
    return true;
}

SystemInfo systemInfo() {
    std::lock_guard<std::mutex> lock(recordMutex);
    return record;
}

}  // namespace VM::GP
