#pragma once
// The test driver as the tests use it: installed into the Wine prefix with SetupAPI and
// its INF on first use, removed at the end of the run, and driven through its control
// interface (plug a unit in, set its faults, read back what it received).

#include "vm/vhl2drv/ControlRequests.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace VM::VHL2::TEST {

class TestDriverBus {
public:
    // Installs the driver (replacing one left by an earlier run) from its INF, by default
    // the one beside the program, and opens its control device; empty on success, else
    // what failed.
    static std::string install(const std::wstring& inf = {});
    // Opens the control device of a bus another process installed; empty on success.
    static std::string connect();
    static void remove();
    // The paths of the present interfaces of a class, as SetupAPI lists them.
    static std::vector<std::wstring> presentInterfaces(const GUID& guid);

    static bool plug(const SIM::DRIVER::tPlug& plug);
    // Whether a unit with this product id shows a present DFU driver interface.
    static bool unitShown(uint16_t productId);
    static bool unplug();
    static bool setFaults(const SIM::DRIVER::tFaults& faults);
    static bool report(SIM::DRIVER::tReport& report);
    static std::vector<uint8_t> image();

    // A unit like the one in the field: a Q7 in runtime mode, below the carried revision.
    static SIM::DRIVER::tPlug q7(const char* serial);

private:
    static bool control(SIM::DRIVER::ControlIoctl code, const void* input, DWORD inputSize, void* output,
                        DWORD outputSize, DWORD* returned = nullptr);
};

}  // namespace VM::VHL2::TEST
