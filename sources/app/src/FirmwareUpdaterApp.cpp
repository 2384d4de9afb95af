/*
 * Runs the updater's application. init enforces a single instance, loads the style sheet, builds
 * the update page with the model's callbacks and shows it in a fixed-size window. After init, the
 * page is reached only through m_showAbout, which keeps it alive. handleEvent answers the about,
 * support-page and home-page commands itself. While the model reports an update in progress, it
 * turns a quit query into a Yes/No question.
 */
#include "FirmwareUpdaterApp.h"

#include "FirmwareUpdaterModel.h"
#include "UpdateWizardMainWidget.h"

#include "vm/gp/MessageBox.h"
#include "vm/gp/Shell.h"
#include "vm/uia/AppModule.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/EventData.h"
#include "vm/uia/StandaloneWindow.h"
#include "vm/uia/WindowParams.h"
#include "vm/vwl/Library.h"
#include "vm/vwl/StyleSheetManager.h"
#include "vm/vwl/Window.h"

#include <boost/bind/bind.hpp>

#include <cstring>
#include <memory>

namespace VM {

namespace {

constexpr const char* styleSheetName = "FirmwareUpdaterStyles.txt";
constexpr const char* pageId = "FirmwareUpdaterMainWidget";
constexpr const char* supportPageUrl = "https://www.velmora.example/support";
constexpr const char* homePageUrl = "https://www.velmora.example/";
constexpr std::int32_t iconResource = 1;

}  // namespace

const char* const FirmwareUpdaterApp::quitQuestion =
    "An update is currently in progress. Interrupting the update process may damage the device.\n"
    "Do you really want to quit ?";

FirmwareUpdaterApp::FirmwareUpdaterApp(FirmwareUpdaterModel* model) : m_model(model) {}

FirmwareUpdaterApp::~FirmwareUpdaterApp() {
    // Its share of the page goes before the application's own state.
    m_showAbout.clear();
}

bool FirmwareUpdaterApp::init() {
    setName(m_model->appTitle.c_str());
    if (!UIA::Application::init())
        return false;
    // A second instance with the same project GUID ends here with false, after the base init has
    // already run.
    if (isAlreadyRunning(m_model->projectGuid, 0))
        return false;

    VWL::styleSheetManager()->setStyleSheet(styleSheetName);

    std::shared_ptr<UpdateWizardMainWidget> page =
        UpdateWizardMainWidget::create(UpdateWizardMainWidget::tTexts::of(*m_model));
    // The bind stores a copy of the page's shared pointer, so the page stays alive as long as this
    // callback does.
    m_showAbout = boost::bind(&UpdateWizardMainWidget::onAboutButton, page);
    // Looks for the controller before the window is shown.
    page->setCallbacks(m_model->scan, m_model->enterDfu, m_model->findDfu, m_model->startUpdate, m_model->getInfo);

    auto* window = new VWL::Window<UIA::StandaloneWindow>;
    window->setAutoDelete(true);
    window->setRootWidget(page, pageId);

    UIA::WindowParams params;
    params.setTitle(m_model->windowTitle.c_str());
    params.options = UIA::WindowParams::OptionFixedSize;
    // FieldSizeIsClient makes the 627 by 335 size apply to the client area.
    params.rect = {0, 0, windowWidth, windowHeight};
    params.fields |= UIA::WindowParams::FieldSize | UIA::WindowParams::FieldSizeIsClient;
    // A window gone during its creation is deleted already: nothing to show.
    if (!window->create(params))
        return false;
    window->setIcon(module(), iconResource);
    window->show(true);
    return true;
}

void FirmwareUpdaterApp::exit(bool initResult) { UIA::Application::exit(initResult); }

bool FirmwareUpdaterApp::handleEvent(std::int32_t code, void* data, std::uint64_t context) {
    // data is checked before the cast. An unknown command id falls through to the quit check and
    // then to the base class.
    if (code == UIA::EventCode::Command && data) {
        switch (static_cast<const UIA::CommandEventData*>(data)->commandId) {
        case aboutCommand:
            if (m_showAbout)
                m_showAbout();
            return true;
        case supportPageCommand:
            GP::openURL(supportPageUrl);
            return true;
        case homePageCommand:
            GP::openURL(homePageUrl);
            return true;
        default:
            break;
        }
    }
    // data carries the quit permission flag. With no update running, the base class alone decides.
    // The bound inProgress may wait up to the logic's join timeout before answering.
    if (code == UIA::EventCode::AppQuitQuery && data && m_model->inProgress())
        return onQuitQuery(*static_cast<bool*>(data));
    return UIA::Application::handleEvent(code, data, context);
}

bool FirmwareUpdaterApp::onQuitQuery(bool& mayQuit) {
    const GP::MessageBoxAnswer answer =
        GP::messageBox(quitQuestion, std::strlen(quitQuestion), GP::MessageBoxButtons::YesNo, GP::MessageBoxAnswer::No,
                       GP::MessageBoxIcon::Question);
    // Only an explicit Yes interrupts the update: a box that could not be shown is no consent.
    if (answer != GP::MessageBoxAnswer::Yes) {
        mayQuit = false;
        return true;
    }
    // On Yes, mayQuit keeps the value it arrived with, and the model's stop asks the worker to
    // end; the query counts as handled either way.
    m_model->stop();
    return true;
}

}  // namespace VM
