// The test driver's bus for the walk that runs the updater against it: installs the driver
// into the prefix, plugs in a controller that runs its firmware, and reads back what the
// unit received, against the image the updater carries.
//   q7_driver_bus install INF | plug SERIAL [vanish-at=BLOCK] | report | remove
// report prints "present 0|1", "dfu-mode 0|1", "revision X.Y", "poll-violations N",
// "image-length N" and "image-is-carried yes|no". Exit code 0 when the command did its part.

#include "FirmwareImage.h"
#include "FirmwareRevision.h"
#include "TestDriverBus.h"

#include "vm/vhl2/DeviceCatalog.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

using namespace VM::VHL2;
using namespace VM::VHL2::SIM::DRIVER;
using VM::VHL2::TEST::TestDriverBus;

int fail(const std::string& what) {
    std::fprintf(stderr, "q7_driver_bus: %s\n", what.c_str());
    return 1;
}

bool waitUntil(bool (*condition)(), int timeoutMs) {
    for (int waited = 0; !condition(); waited += 20) {
        if (waited >= timeoutMs)
            return false;
        Sleep(20);
    }
    return true;
}

int plug(const std::wstring& serial, int vanishAtBlock) {
    std::string text(serial.begin(), serial.end());
    tPlug unit = TestDriverBus::q7(text.c_str());
    // Installing the carried image makes the unit show the carried revision.
    unit.carriedImageHash = SIM::DfuFunction::imageHash(VM::firmwareImageData(), VM::firmwareImageSize);
    unit.carriedRevision = VM::carriedRevisionWord;
    if (!TestDriverBus::plug(unit))
        return fail("plug failed, error " + std::to_string(GetLastError()));
    // As strict as a real unit about poll time-outs and block order.
    tFaults faults{};
    faults.dfu.strictPollTiming = true;
    faults.dfu.strictBlockSequence = true;
    faults.dfu.vanishAtBlock = vanishAtBlock;
    if (!TestDriverBus::setFaults(faults))
        return fail("setting the faults failed");
    // The program looks once when it starts: the unit must be there by then.
    if (!waitUntil([] { return TestDriverBus::unitShown(q7ProductId); }, 5000))
        return fail("the unit did not appear on the bus");
    return 0;
}

int report() {
    tReport unit{};
    if (!TestDriverBus::report(unit))
        return fail("report failed");
    const std::vector<uint8_t> image = TestDriverBus::image();
    const bool carried =
        image.size() == VM::firmwareImageSize && std::memcmp(image.data(), VM::firmwareImageData(), image.size()) == 0;
    std::printf("present %d\ndfu-mode %d\nrevision %s\npoll-violations %u\nimage-length %u\n"
                "image-is-carried %s\n",
                unit.present, unit.dfuMode, VM::revisionText(unit.bcdDevice).c_str(),
                unsigned(unit.pollTimingViolations), unsigned(image.size()), carried ? "yes" : "no");
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"install" && argc == 3) {
        const std::string error = TestDriverBus::install(argv[2]);
        return error.empty() ? 0 : fail(error);
    }
    if (command == L"remove" && argc == 2) {
        TestDriverBus::remove();
        return 0;
    }
    if (command != L"plug" && command != L"report")
        return 64;
    const std::string error = TestDriverBus::connect();
    if (!error.empty())
        return fail(error);
    if (command == L"report" && argc == 2)
        return report();
    int vanishAtBlock = -1;
    if (argc == 4 && std::swscanf(argv[3], L"vanish-at=%d", &vanishAtBlock) != 1)
        return 64;
    return argc == 3 || argc == 4 ? plug(argv[2], vanishAtBlock) : 64;
}
