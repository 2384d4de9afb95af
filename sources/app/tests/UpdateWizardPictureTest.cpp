// The update page with the updater's own look, laid out and painted without a window in
// each of its seven states and with the About overlay. Each picture is compared with its
// reference in docs/page (the README shows them) and checked where a fault would show.

#include "PageAttributes.h"
#include "PageReference.h"
#include "SpinningProgressWheel.h"
#include "UpdateWizardMainWidget.h"
#include "WidgetTestSupport.h"

#include "vm/gp/Geometry.h"
#include "vm/gp/Region.h"
#include "vm/uia/Picture.h"
#include "vm/vwl/BackgroundDrawingCanvas.h"
#include "vm/vwl/Button.h"
#include "vm/vwl/Label.h"
#include "vm/vwl/Library.h"
#include "vm/vwl/MultilineLabel.h"
#include "vm/vwl/Pane.h"
#include "vm/vwl/StyleSheetManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>

namespace VM::TEST {
namespace {

using VWL::Testing::pixelAt;

// The page's background as pixelAt returns it, checked near two corners of the connect prompt.
constexpr std::uint32_t kPageGrey = 0xFFF2F2F2;

// The controller of the pictures: it answers as its road needs.
struct Controller {
    // Each queue holds one callback's answers in call order.
    std::deque<bool> scans, enterDfus, findDfus;
    bool starts = true;
    std::string installed = "0.1.15";
    bool available = true;
    // Kept by the start callback so a test can store the worker's outcome afterwards.
    UpdateResult* result = nullptr;

    // Takes the next scripted answer. An empty queue answers false, as if no controller replied.
    static bool next(std::deque<bool>& answers) {
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    // Sleeps return at once, so no test waits in real time.
    void install(UpdateWizardMainWidget& page) {
        page.setSleep([](std::chrono::milliseconds) {});
        page.setCallbacks(
            [this] { return next(scans); }, [this] { return next(enterDfus); }, [this] { return next(findDfus); },
            [this](UpdateResult& r) {
                result = &r;
                // Starting stores 0 and refusing stores -1, before the page sees the return value.
                r.store(starts ? 0 : -1);
                return starts;
            },
            [this](VHL2::USBDeviceInfo& info, std::string& installedText, std::string& newest, bool& updateAvailable) {
                newest = "0.2.0";
                info.serialNumber = "Q7-2022-004711";
                // installed and available are read at each call, so a test can change them before
                // the page looks at the controller after an update.
                installedText = installed;
                updateAvailable = available;
            });
    }
};

class UpdateWizardPictureTest : public ::testing::Test {
protected:
    // An ASSERT here stops the test when the style sheet fails to load.
    void SetUp() override {
        VWL::setSkinFolderEnabled(false);
        VWL::init_vwl();
        ASSERT_TRUE(VWL::StyleSheetManager::instance().setStyleSheet("FirmwareUpdaterStyles.txt"));
    }
    // The pane is released before the page, and both before exit_vwl, so no widget outlives the
    // library.
    void TearDown() override {
        m_pane.reset();
        m_page.reset();
        VWL::exit_vwl();
    }

    // Builds a fresh page. firstScan supplies the answer to the scan the page makes as its
    // callbacks are installed.
    void start(std::deque<bool> firstScan, const std::string& title = "ORVEX MARVOLT Q7 UPDATER") {
        m_page = UpdateWizardMainWidget::create(
            {"Orvex Marvolt Q7",
             "OMQ7",
             "OMQ7",
             "OMQ7 Updater",
             title,
             "\u00A9 2022",
             "1.2.0  (R286)",
             {"Device access and DFU download: the Q7 updater team",
              "Window layer and widget toolkit: the Q7 updater team", "Update page and its look: the Q7 updater team",
              "Simulated controller and tests: the Q7 updater team", ""}});
        // A new Controller drops the answers and the result left from the previous page.
        m_controller = Controller();
        m_controller.scans = std::move(firstScan);
        // The callbacks go in before the page joins the pane, so the first look is already made
        // when the pane lays it out.
        m_controller.install(*m_page);
        m_pane = std::make_unique<VWL::Pane>();
        m_pane->setSize({627, 335});
        m_pane->setRootWidget(m_page, "FirmwareUpdaterMainWidget");
    }

    // One pane tick: the page's timer, the relayout passes, then the whole page painted and,
    // unless told otherwise, compared with its reference.
    const UIA::Picture& render(const std::string& name, bool compared = true) {
        m_pane->tickTimers();
        GP::Region dirty;
        m_pane->updateAndCollect(dirty);
        m_canvas.resize({627, 335});
        m_canvas.fill(0);
        m_pane->paint(m_canvas, GP::Region(), VWL::Pane::PaintAll);
        const UIA::Picture& picture = *m_canvas.picture();
        // Every message keeps within its panel.
        EXPECT_LE(m_page->infoLabel().size().height, m_page->infoPanel().size().height) << name;
        EXPECT_GT(m_page->infoLabel().size().height, 0) << name;
        if (compared)
            EXPECT_TRUE(matchesPageReference(picture, name));
        // The canvas is reused by the next render, so the picture is copied. A later render under
        // the same name frees the earlier copy, so only the last one may be held.
        auto copy = std::make_unique<UIA::Picture>();
        copy->resize(picture.width(), picture.height(), false);
        std::copy(picture.pixels(), picture.pixels() + picture.width() * picture.height(), copy->pixels());
        return *(m_pictures[name] = std::move(copy));
    }

    // The middle of the information panel's left edge, inside its picture's border.
    std::uint32_t infoPanelPixel(const UIA::Picture& picture) const {
        // Three pixels in from the left edge clears the panel's border, and half the height lands
        // on its middle.
        const GP::Point at = m_page->infoPanel().absolutePosition();
        return pixelAt(picture, at.x + 3, at.y + m_page->infoPanel().size().height / 2);
    }

    Controller m_controller;
    std::shared_ptr<UpdateWizardMainWidget> m_page;
    std::unique_ptr<VWL::Pane> m_pane;
    VWL::BackgroundDrawingCanvas m_canvas;
    std::map<std::string, std::unique_ptr<UIA::Picture>> m_pictures;
};

TEST_F(UpdateWizardPictureTest, EveryStateAndTheAboutOverlay) {
    start({false});
    // The first scan answered false, so the page opens on the connect prompt.
    const UIA::Picture& connect = render("page-0-connect-prompt");
    // The sheet sizes the page one unit larger than the client area.
    EXPECT_EQ((GP::Size{628, 336}), m_page->size());
    EXPECT_EQ(kPageGrey, pixelAt(connect, 2, 2));
    EXPECT_EQ(kPageGrey, pixelAt(connect, 626, 334));

    // The step rescans and finds 0.2.0 installed with nothing newer, which gives the up-to-date
    // view.
    m_controller.scans = {true};
    m_controller.installed = "0.2.0";
    m_controller.available = false;
    m_page->step();
    const UIA::Picture& upToDate = render("page-1-up-to-date");

    // A fresh page for the road of an update.
    start({true});
    // The scan answered true with 0.1.15 installed, so this page opens on the update offer.
    const UIA::Picture& available = render("page-2-update-available");

    // UPDATE with DETACH refused leads to the boot-failed view.
    m_controller.enterDfus = {false};
    m_page->step();
    const UIA::Picture& bootFailed = render("page-4-boot-failed");

    // RETRY finds the unit in DFU mode and starts the update, whose result the controller has set
    // to 0.
    m_controller.findDfus = {true};
    m_page->step();
    ASSERT_EQ(UpdateWizardMainWidget::Updating, m_page->state());
    // Five ticks leave the wheel at frame 5/2 = 2, hence "S2". Only the fifth picture is compared
    // with its reference.
    for (int tick = 0; tick < 5; ++tick)
        render("page-3-updating", tick == 4);
    const UIA::Picture& updating = *m_pictures["page-3-updating"];
    EXPECT_EQ("S2", *m_page->wheel().attribute(PageAttributes::step()));

    // These answers must be in place before the render, because its tick reads result 1 and makes
    // the look that decides success.
    m_controller.result->store(1);
    m_controller.scans = {true};
    m_controller.installed = "0.2.0";
    m_controller.available = false;
    const UIA::Picture& succeeded = render("page-5-update-succeeded");
    ASSERT_EQ(UpdateWizardMainWidget::UpdateSucceeded, m_page->state());

    // A third page goes straight from the offer into Updating. Storing -2 lets the render's tick
    // turn it into the error view.
    start({true});
    m_controller.enterDfus = {true};
    m_page->step();
    m_controller.result->store(-2);
    const UIA::Picture& error = render("page-6-update-error");
    ASSERT_EQ(UpdateWizardMainWidget::UpdateError, m_page->state());

    const VWL::ButtonImpl::tSignalData click{0, 1, 0};
    m_page->aboutButton().clicked(&click);
    const UIA::Picture& about = render("page-about");
    // The overlay covers the page and centres the 450 x 274 panel.
    EXPECT_EQ(m_page->size(), m_page->overlay().size());
    // With the page at 628 x 336, (628 - 450) / 2 = 89 and (336 - 274) / 2 = 31.
    EXPECT_EQ(89, m_page->overlay().margins().left);
    EXPECT_EQ(31, m_page->overlay().margins().top);
    // Only the lowest byte of each pixel is compared.
    EXPECT_LT(pixelAt(about, 2, 2) & 0xFF, kPageGrey & 0xFF) << "the veil darkens the page";
    // Clicking the veil closes the overlay. The picture is then checked against the error view
    // instead of a reference.
    m_page->overlay().clicked(&click);
    EXPECT_TRUE(VWL::Testing::samePixels(error, render("page-after-about", false)));

    // Error, ok and info backgrounds of the information panel differ; equal styles agree.
    EXPECT_EQ(infoPanelPixel(connect), infoPanelPixel(available));
    EXPECT_EQ(infoPanelPixel(upToDate), infoPanelPixel(succeeded));
    EXPECT_EQ(infoPanelPixel(bootFailed), infoPanelPixel(error));
    EXPECT_NE(infoPanelPixel(connect), infoPanelPixel(upToDate));
    EXPECT_NE(infoPanelPixel(connect), infoPanelPixel(error));
    EXPECT_NE(infoPanelPixel(upToDate), infoPanelPixel(error));

    // No two screens look alike.
    const UIA::Picture* screens[] = {&connect,    &upToDate,  &available, &updating,
                                     &bootFailed, &succeeded, &error,     &about};
    // a < b visits each pair of pictures once and never compares a picture with itself.
    for (const UIA::Picture* a : screens)
        for (const UIA::Picture* b : screens)
            if (a < b) {
                EXPECT_FALSE(VWL::Testing::samePixels(*a, *b));
            }
}

// The long title sets titleLength to "large"; the default title leaves it unset.
TEST_F(UpdateWizardPictureTest, ALongApplicationTitleGetsTheSmallerAboutTitle) {
    start({false}, "Orvex Marvolt Q7 Firmware Update Tool");
    EXPECT_EQ("large", *m_page->aboutTitle().attribute(PageAttributes::titleLength()));
    // Opens the About overlay directly, without a button click.
    m_page->onAboutButton();
    render("page-about-long-title");
    // A new page with the default title.
    start({false});
    EXPECT_EQ(nullptr, m_page->aboutTitle().attribute(PageAttributes::titleLength()));
}

}  // namespace
}  // namespace VM::TEST
