// The error view of an update whose image was written but whose controller did not come
// back with the carried revision (error 1), painted with the updater's look and compared
// with its reference in docs/page, which the program's end-to-end walks also read.

#include "PageReference.h"
#include "UpdateWizardMainWidget.h"

#include "vm/gp/Region.h"
#include "vm/uia/Picture.h"
#include "vm/vwl/BackgroundDrawingCanvas.h"
#include "vm/vwl/Library.h"
#include "vm/vwl/Pane.h"
#include "vm/vwl/StyleSheetManager.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

namespace VM::TEST {
namespace {

TEST(UpdateErrorPictureTest, ErrorOneForAControllerBackWithItsOldRevision) {
    // The library is set up before the style sheet loads. exit_vwl waits until the inner block has
    // destroyed the page and the pane.
    VWL::setSkinFolderEnabled(false);
    VWL::init_vwl();
    ASSERT_TRUE(VWL::StyleSheetManager::instance().setStyleSheet("FirmwareUpdaterStyles.txt"));
    {
        auto page = UpdateWizardMainWidget::create(
            {"Orvex Marvolt Q7", "OMQ7", "OMQ7", "OMQ7 Updater", "ORVEX MARVOLT Q7 UPDATER", "", "", {}});
        // The start callback hands the page its result without storing into it, so the result
        // keeps its initial value until the test stores 1.
        UpdateResult* result = nullptr;
        // The page's waits return at once.
        page->setSleep([](std::chrono::milliseconds) {});
        page->setCallbacks([] { return true; }, [] { return true; }, [] { return true; },
                           [&](UpdateResult& r) {
                               result = &r;
                               return true;
                           },
                           [](VHL2::USBDeviceInfo& info, std::string& installed, std::string& newest, bool& available) {
                               // getInfo keeps answering 0.1.15 with 0.2.0 available, so the look
                               // after the update finds the controller on its old revision.
                               info.serialNumber = "Q7-2022-004711";
                               installed = "0.1.15";
                               newest = "0.2.0";
                               available = true;
                           });
        VWL::Pane pane;
        pane.setSize({627, 335});
        pane.setRootWidget(page, "FirmwareUpdaterMainWidget");
        // Installing the callbacks already found a controller with an update, so this step acts as
        // UPDATE: it enters DFU, starts the update and hands over the result.
        page->step();
        ASSERT_NE(result, nullptr);
        result->store(1);
        // The tick reads result 1 and scans again. Since installed is still 0.1.15, the page
        // settles on error 1.
        pane.tickTimers();
        ASSERT_EQ(UpdateWizardMainWidget::UpdateError, page->state());
        EXPECT_NE(page->message().find("(error 1)"), std::string::npos) << page->message();

        GP::Region dirty;
        // Layout is brought up to date before painting; the collected region is not used.
        pane.updateAndCollect(dirty);
        VWL::BackgroundDrawingCanvas canvas;
        canvas.resize({627, 335});
        canvas.fill(0);
        // An empty region with PaintAll paints the whole page onto the zero-filled canvas.
        pane.paint(canvas, GP::Region(), VWL::Pane::PaintAll);
        EXPECT_TRUE(matchesPageReference(*canvas.picture(), "page-6-update-error-1"));
    }
    VWL::exit_vwl();
}

}  // namespace
}  // namespace VM::TEST
