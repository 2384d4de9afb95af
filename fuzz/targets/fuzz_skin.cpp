// The whole skin: the input is a skin folder's files, apart by the bytes
// "\0skin/". The first file is the updater's sheet; each further one starts with
// its path in the folder ("pictures/device.png") up to the first line end. The
// updater's page is built with its model, styled by that folder through the
// toolkit's own look-up, laid out and painted off screen as the updater does
// before its window shows; then with the About overlay open, and once more with
// the update under way, so that the pictures only those show are read too. Each
// page is painted at display scale 1 and 2, where pictures are scaled and fonts
// made at twice their size. Once the page and the toolkit are gone, the skin's
// meter must hold nothing: a charge never given back aborts the run.

#include "FirmwareUpdaterModel.h"
#include "SkinFolderHost.h"
#include "UpdateResult.h"
#include "UpdateWizardMainWidget.h"

#include "vm/gp/Region.h"
#include "vm/uia/InputMeter.h"
#include "vm/vhl2/USBDeviceInfo.h"
#include "vm/vwl/BackgroundDrawingCanvas.h"
#include "vm/vwl/Library.h"
#include "vm/vwl/ManagerContainer.h"
#include "vm/vwl/Pane.h"
#include "vm/vwl/StyleSheetManager.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace VM;

const std::string kSeparator("\0skin/", 6);

std::map<std::string, std::string> skinFiles(const std::string& input) {
    std::map<std::string, std::string> files;
    std::size_t end = input.find(kSeparator);
    files.emplace("stylesheets/FirmwareUpdaterStyles.txt", input.substr(0, end));
    while (end != std::string::npos) {
        const std::size_t begin = end + kSeparator.size();
        end = input.find(kSeparator, begin);
        const std::string part = input.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        const std::size_t newline = part.find('\n');
        if (newline != std::string::npos)
            files.emplace(part.substr(0, newline), part.substr(newline + 1));
    }
    return files;
}

// The updater's model with its own texts; its controller is found and has an
// update waiting, and an update it is asked for starts and stays under way.
std::unique_ptr<FirmwareUpdaterModel> makeModel() {
    return std::make_unique<FirmwareUpdaterModel>(
        "Orvex Marvolt Q7", "OMQ7", "OMQ7", "OMQ7 Updater", "ORVEX MARVOLT Q7 UPDATER", "\u00A9 2022", "1.2.0 (R286)",
        "Device access and DFU download: the Q7 updater team", "Window layer and widget toolkit: the Q7 updater team",
        "Update page and its look: the Q7 updater team", "Simulated controller and tests: the Q7 updater team", "",
        "OMQ7Updater-PROJECT_GUID", [] { return true; }, [] { return true; }, [] { return true; },
        [](UpdateResult&) { return true; },
        [](VHL2::USBDeviceInfo& info, std::string& installed, std::string& newest, bool& updateAvailable) {
            info.serialNumber = "Q7-2022-004711";
            installed = "0.1.15";
            newest = "0.2.0";
            updateAvailable = true;
        },
        [] { return false; }, [](VWL::Window<UIA::StandaloneWindow>*) {}, [] {});
}

}  // namespace

// The memory limit stands for the updater's own budget: AddressSanitizer's default
// quarantine of freed blocks (256 MB) would take most of it.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FUZZ::setSkinFiles(skinFiles(std::string(reinterpret_cast<const char*>(data), size)));
    VWL::setSkinFolderEnabled(true);
    // A clock that stands still: a refusal depends on the input alone.
    VWL::setSkinWorkClock(&UIA::InputMeter::stoppedNanoseconds);
    // A name the sheets intern first is kept for the process's life and charged
    // to that skin for good: the sheets are read once before, so that what the
    // meter holds at the end is only what was never given back.
    VWL::init_vwl();
    VWL::styleSheetManager()->setStyleSheet("FirmwareUpdaterStyles.txt");
    VWL::exit_vwl();
    VWL::init_vwl();
    // Kept past the toolkit's exit, to see what is still charged once all is released.
    const std::shared_ptr<UIA::InputMeter> meter = VWL::managerContainer()->skinMeter();
    if (!meter) {
        std::fprintf(stderr, "fuzz_skin: the toolkit did not take the skin folder\n");
        std::abort();
    }
    {
        const std::unique_ptr<FirmwareUpdaterModel> model = makeModel();
        VWL::styleSheetManager()->setStyleSheet("FirmwareUpdaterStyles.txt");
        std::shared_ptr<UpdateWizardMainWidget> page =
            UpdateWizardMainWidget::create(UpdateWizardMainWidget::tTexts::of(*model));
        page->setSleep([](std::chrono::milliseconds) {});
        page->setCallbacks(model->scan, model->enterDfu, model->findDfu, model->startUpdate, model->getInfo);

        VWL::Pane pane;
        pane.setSize({627, 335});
        pane.setRootWidget(page, "FirmwareUpdaterMainWidget");
        VWL::BackgroundDrawingCanvas canvas;
        canvas.resize({627, 335});
        const auto paint = [&pane, &canvas] {
            pane.tickTimers();
            GP::Region dirty;
            pane.updateAndCollect(dirty);
            for (const float scale : {1.0f, 2.0f}) {
                canvas.setScale(scale);
                canvas.fill(0);
                pane.paint(canvas, GP::Region(), VWL::Pane::PaintAll);
            }
        };
        paint();
        page->onAboutButton();
        paint();
        page->onAboutOverlayClicked();
        page->step();
        paint();
    }
    VWL::exit_vwl();
    if (const std::uint64_t held = meter->memoryHeld(); held != 0) {
        std::fprintf(stderr,
                     "fuzz_skin: the skin's meter still holds %llu bytes once everything made from it is gone\n",
                     static_cast<unsigned long long>(held));
        std::abort();
    }
    return 0;
}
