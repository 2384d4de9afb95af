/*
 * Builds the updater page's widget tree once, then redraws it from the UpdateRoad's listener. Each
 * state entered looks up its view, formats the message, and sets the buttons, the style attributes
 * and the wheel; each unit read fills the three value fields. The action button calls step, which
 * arms the pane timer when the road enters Updating. Each tick polls the worker's result and turns
 * the wheel, re-arming until the result arrives. The About overlay is a full-page button that is
 * placed and shown on demand and hidden by a click on it.
 */
#include "UpdateWizardMainWidget.h"

#include "PageAttributes.h"
#include "SpinningProgressWheel.h"

#include "vm/gp/Log.h"
#include "vm/uia/AppModule.h"
#include "vm/uia/Application.h"
#include "vm/vwl/Button.h"
#include "vm/vwl/Edge.h"
#include "vm/vwl/Label.h"
#include "vm/vwl/MultilineLabel.h"

#include <boost/format.hpp>

#include <string>
#include <utility>

namespace VM {
namespace {

constexpr std::int32_t kLeftToRight = VWL::Edge::Right;
constexpr std::int32_t kTopToBottom = VWL::Edge::Bottom;
constexpr std::int32_t kRightToLeft = VWL::Edge::Left;

// The About panel's size; the overlay centres it.
constexpr std::int32_t kAboutWidth = 450;
constexpr std::int32_t kAboutHeight = 274;
// Longer application titles get the smaller About title.
constexpr std::size_t kLongTitle = 36;

// Writes to the "+Updater" log with the string's own length, so no terminator is needed.
void logLine(const std::string& line) { GP::Log::write("+Updater", line.data(), line.size()); }

// Both tables are indexed by a view's style value, so that value must lie from 0 to 2.
const char* const kBackground[] = {"info", "ok", "error"};
const char* const kIcon[] = {"error", "ok", "error"};

// Arguments go in a fixed order: %1% is the product name, %2% the number and %3% the application
// name. For the UpdateError view with -2, the text reads "error -2".
std::string format(const std::string& pattern, const UpdateWizardMainWidget::tTexts& texts, std::int32_t number) {
    boost::format text(pattern);
    // Most messages use fewer placeholders than there are arguments.
    text.exceptions(boost::io::all_error_bits ^ (boost::io::too_many_args_bit | boost::io::too_few_args_bit));
    return (text % texts.productName % number % texts.appName).str();
}

// Both helpers return the widget they were given, so they can wrap a make_shared call inline.
template <class T>
std::shared_ptr<T> hidden(std::shared_ptr<T> widget) {
    widget->setVisible(false);
    return widget;
}

template <class T>
std::shared_ptr<T> disabled(std::shared_ptr<T> widget) {
    widget->setEnabled(false);
    return widget;
}

}  // namespace

// The contributor lines keep the model's order, one to five.
UpdateWizardMainWidget::tTexts UpdateWizardMainWidget::tTexts::of(const FirmwareUpdaterModel& model) {
    return {model.productName,
            model.productCode,
            model.productCode2,
            model.appName,
            model.appTitle,
            model.legalNotice,
            model.version,
            {model.contributor1, model.contributor2, model.contributor3, model.contributor4, model.contributor5}};
}

UpdateWizardMainWidget::UpdateWizardMainWidget(tKey, tTexts texts) : m_texts(std::move(texts)) {
    // The lambdas capture this; the road that holds them is a member, so it is destroyed together
    // with the page.
    m_road.setListener({[this](State state, std::int32_t errorNumber) { show(state, errorNumber); },
                        [this](const UpdateRoad::tDevice& device) { showDevice(device); },
                        [](const std::string& line) { logLine("the update page: " + line); }});
}

UpdateWizardMainWidget::~UpdateWizardMainWidget() = default;

std::shared_ptr<UpdateWizardMainWidget> UpdateWizardMainWidget::create(tTexts texts) {
    // The constructor only stores the texts; build runs once the page is owned by a shared
    // pointer.
    auto page = std::make_shared<UpdateWizardMainWidget>(tKey{}, std::move(texts));
    page->build();
    return page;
}

void UpdateWizardMainWidget::build() {
    using namespace VWL;
    init(kTopToBottom, "FirmwareUpdaterMainWidget");

    m_titlePanel = std::make_shared<Bar>();
    addChild(m_titlePanel, "FirmwareUpdaterTitlePanel");
    m_titlePanel->init(kRightToLeft, "FirmwareUpdaterTitlePanel");
    // The headline label shows the application title and is not kept.
    m_titlePanel->addChild(std::make_shared<Label>()->init(m_texts.appTitle, nullptr),
                           "FirmwareUpdaterTitlePanelHeadline");
    m_aboutButton = std::make_shared<Button>()->init("About", "FirmwareUpdaterTitlePanelAbout");
    m_titlePanel->addChild(m_aboutButton, "FirmwareUpdaterTitlePanelAbout");
    m_aboutButton->clicked.connect([this](const ButtonImpl::tSignalData*) { onAboutButton(); });

    m_bodyPanel = std::make_shared<Bar>();
    addChild(m_bodyPanel, "FirmwareUpdaterBodyPanel");
    m_bodyPanel->init(kTopToBottom, "FirmwareUpdaterBodyPanel");

    m_firmwarePanel = std::make_shared<Bar>();
    m_bodyPanel->addChild(m_firmwarePanel, "FirmwareUpdaterFirmwarePanel");
    m_firmwarePanel->init(kTopToBottom, "FirmwareUpdaterFirmwarePanel");
    auto panelBody = std::make_shared<Bar>();
    m_firmwarePanel->addChild(panelBody, "FirmwareUpdaterFirmwarePanelBody");
    panelBody->init(kLeftToRight, "FirmwareUpdaterFirmwarePanelBody");
    auto revisions = std::make_shared<Bar>();
    panelBody->addChild(revisions, "FirmwareUpdaterFirmwarePanelRevisions");
    revisions->init(kTopToBottom, "FirmwareUpdaterFirmwarePanelRevisions");
    // The rows stack top to bottom as newest, installed and serial number. Only the value labels
    // are kept, for showDevice.
    m_newestValue = addRevisionRow(*revisions, "FirmwareUpdaterNewestFirmwareRevisionValue", "Updater Firmware",
                                   "FirmwareUpdaterNewestFirmwareRevisionLabel");
    m_installedValue = addRevisionRow(*revisions, "FirmwareUpdaterInstalledFirmwareRevisionValue", "Installed Firmware",
                                      "FirmwareUpdaterInstalledFirmwareRevisionLabel");
    m_serialValue = addRevisionRow(*revisions, "FirmwareUpdaterSerialNumberValue", "Serial Number",
                                   "FirmwareUpdaterSerialNumberLabel");
    m_deviceImage = std::make_shared<Bar>();
    panelBody->addChild(m_deviceImage, "FirmwareUpdaterFirmwarePanelDeviceImage");
    m_deviceImage->init(kTopToBottom, "FirmwareUpdaterFirmwarePanelDeviceImage");
    // The product code lets the style sheet choose the device picture.
    m_deviceImage->setAttribute(PageAttributes::product(), m_texts.productCode);
    // An empty label lies over the picture. show hides it for views that clear the veil, and
    // nothing shows it again.
    m_deviceImageOverlay = std::make_shared<Label>()->init("", nullptr);
    m_deviceImage->addChild(m_deviceImageOverlay, "FirmwareUpdaterFirmwarePanelDeviceImageOverlay");

    m_infoPanel = std::make_shared<Bar>();
    m_bodyPanel->addChild(m_infoPanel, "FirmwareUpdaterInfoPanel");
    m_infoPanel->init(kLeftToRight, "Panel");
    m_infoIcon = std::make_shared<Label>()->init("", nullptr);
    m_infoPanel->addChild(m_infoIcon, "FirmwareUpdaterInfoPanelIcon");
    // The wheel stays hidden until a busy view shows it in place of the icon.
    m_wheel = hidden(std::make_shared<SpinningProgressWheel>());
    m_infoPanel->addChild(m_wheel, "FirmwareUpdaterSpinningProgressWheel");
    m_wheel->init(kLeftToRight, "Panel");
    auto labelBar = std::make_shared<Bar>();
    m_infoPanel->addChild(labelBar, "FirmwareUpdaterInfoPanelLabelBar");
    // The bar takes its breadth from the label, whose auto height lets afterLayout centre it
    // vertically.
    labelBar->styleBreadthFromChildren();
    m_infoLabel = std::make_shared<MultilineLabel>();
    m_infoLabel->setAutoHeight(true);
    labelBar->addChild(m_infoLabel, "FirmwareUpdaterInfoPanelLabel");

    m_buttonPanel = std::make_shared<Bar>();
    m_bodyPanel->addChild(m_buttonPanel, "FirmwareUpdaterButtonPanel");
    m_buttonPanel->init(kRightToLeft, "Panel");
    // The placeholder text is replaced by the first view shown.
    m_actionButton = std::make_shared<Button>()->init("?ACTION?", nullptr);
    m_buttonPanel->addChild(m_actionButton, "FirmwareUpdaterButtonAction");
    m_actionButton->clicked.connect([this](const ButtonImpl::tSignalData*) { step(); });
    m_quitButton = std::make_shared<Button>()->init("QUIT", nullptr);
    m_buttonPanel->addChild(m_quitButton, "FirmwareUpdaterButtonQuit");
    m_quitButton->clicked.connect([this](const ButtonImpl::tSignalData*) { onQuit(); });

    // The About overlay, last, so it lies over everything.
    m_overlay = hidden(std::make_shared<Button>()->init("", nullptr));
    m_overlay->setFixedPosition(true);
    addChild(m_overlay, "FirmwareUpdaterOverlay");
    m_overlay->clicked.connect([this](const ButtonImpl::tSignalData*) { onAboutOverlayClicked(); });
    m_overlayPanel = disabled(std::make_shared<Bar>());
    m_overlay->addChild(m_overlayPanel, "FirmwareUpdaterOverlayPanel");
    m_overlayPanel->init(kTopToBottom, "Panel");
    m_aboutTitle = disabled(std::make_shared<Label>()->init(m_texts.appTitle, nullptr));
    // A 37-character title gets the large attribute; titles of 36 characters or fewer keep the
    // default.
    if (m_texts.appTitle.size() > kLongTitle)
        m_aboutTitle->setAttribute(PageAttributes::titleLength(), "large");
    m_overlayPanel->addChild(m_aboutTitle, "FirmwareUpdaterAboutTitle");
    m_aboutInfos = disabled(std::make_shared<Bar>());
    m_overlayPanel->addChild(m_aboutInfos, "FirmwareUpdaterAboutInfos");
    m_aboutInfos->init(kLeftToRight, "Panel");
    m_aboutVersion = disabled(
        std::make_shared<Label>()->init((boost::format("%1% %2%") % m_texts.appName % m_texts.version).str(), nullptr));
    m_aboutInfos->addChild(m_aboutVersion, "FirmwareUpdaterAboutVersion");
    m_aboutNotice = disabled(std::make_shared<Label>()->init(m_texts.legalNotice, nullptr));
    m_aboutInfos->addChild(m_aboutNotice, "FirmwareUpdaterAboutCopyright");
    m_aboutFirmwareRevision = disabled(std::make_shared<Label>()->init("", nullptr));
    m_overlayPanel->addChild(m_aboutFirmwareRevision, "FirmwareUpdaterAboutFirmwareRevision");
    auto contributors = std::make_shared<Bar>();
    m_overlayPanel->addChild(contributors, "FirmwareUpdaterAboutContributors");
    contributors->init(kTopToBottom, "Panel");
    // All five contributor lines get a label, empty ones too.
    for (const std::string& line : m_texts.contributors)
        contributors->addChild(disabled(std::make_shared<Label>()->init(line, nullptr)),
                               "FirmwareUpdaterAboutContributorsLine");
}

std::shared_ptr<VWL::Label> UpdateWizardMainWidget::addRevisionRow(VWL::Bar& revisions, const char* valueClass,
                                                                   const char* caption, const char* captionClass) {
    // A left-to-right row with the value first and the caption after it. The value label is
    // returned so showDevice can change it.
    auto row = std::make_shared<VWL::Bar>();
    row->setAutoBreadth();
    revisions.addChild(row, "FirmwareUpdaterFirmwarePanelRevisionsRow");
    row->init(kLeftToRight, nullptr);
    auto value = std::make_shared<VWL::Label>()->init("", valueClass);
    row->addChild(value, "Value");
    row->addChild(std::make_shared<VWL::Label>()->init(caption, captionClass), "Label");
    return value;
}

void UpdateWizardMainWidget::setCallbacks(FirmwareUpdaterModel::tScan scan, FirmwareUpdaterModel::tEnterDfu enterDfu,
                                          FirmwareUpdaterModel::tFindDfu findDfu,
                                          FirmwareUpdaterModel::tStartUpdate startUpdate,
                                          FirmwareUpdaterModel::tGetInfo getInfo) {
    // Starting the road enters ConnectPrompt, which the listener shows, and scans at once. A unit
    // found then fills the fields and moves the page to UpToDate or UpdateAvailable.
    m_road.start(
        {std::move(scan), std::move(enterDfu), std::move(findDfu), std::move(startUpdate), std::move(getInfo)});
}

void UpdateWizardMainWidget::step() {
    // The timer is armed only when this step moves into Updating; a step that stays in a state or
    // leaves it does not arm it.
    const State before = state();
    m_road.step();
    if (before != Updating && state() == Updating)
        setTimer(1);
}

void UpdateWizardMainWidget::onTimer() {
    // poll is false outside Updating and once the result has arrived, by which time the road has
    // entered its end state. The timer is then left unarmed, so the ticks stop.
    if (!m_road.poll())
        return;
    // Armed first: whatever the wheel does, the page polls until the worker has its result.
    setTimer(1);
    try {
        // The wheel changes frame only on every second tick.
        m_wheel->onTimer();
    } catch (...) {
        static const char line[] = "the update page: the wheel did not turn on this tick";
        GP::Log::write("+Updater", line, sizeof line - 1);
    }
}

void UpdateWizardMainWidget::showDevice(const UpdateRoad::tDevice& device) {
    m_serialValue->changeText(device.serialNumber);
    m_installedValue->changeText(device.installed);
    m_newestValue->changeText(device.newest);
}

void UpdateWizardMainWidget::show(State state, std::int32_t errorNumber) {
    // Looking up the view asserts on a state outside 0 to 6.
    const UpdateWizardView& view = updateWizardView(state);
    // Only views that reset device info blank the fields; they keep just the newest revision.
    if (view.resetsDeviceInfo)
        showDevice(m_road.blankDevice());

    // The error number is 0 in every state but UpdateError, whose message uses it as %2%.
    m_message = format(view.message, m_texts, errorNumber);
    m_infoPanel->setAttribute(PageAttributes::background(), kBackground[view.style]);
    m_infoIcon->setAttribute(PageAttributes::icon(), kIcon[view.style]);
    m_infoLabel->setText(m_message);

    // A view without action text hides the button, whose text becomes "<disabled>".
    m_actionButton->changeText(view.actionText ? view.actionText : "<disabled>");
    m_actionButton->setVisible(view.actionText != nullptr);
    m_quitButton->setVisible(view.quitShown);
    // A view without QUIT text keeps whatever text the button last showed.
    if (view.quitText)
        m_quitButton->changeText(view.quitText);
    // DefaultUnchanged, as while Updating, leaves the focus attributes as the previous view set
    // them.
    if (view.defaultButton == UpdateWizardView::DefaultAction)
        setDefaultButton(m_actionButton.get());
    else if (view.defaultButton == UpdateWizardView::DefaultQuit)
        setDefaultButton(m_quitButton.get());

    // A view without an installed state keeps the field's last state attribute.
    if (view.installedState)
        m_installedValue->setAttribute(PageAttributes::state(), view.installedState);
    if (view.clearsDeviceVeil)
        m_deviceImageOverlay->setVisible(false);
    // The icon and the wheel are never visible together. start resets the wheel's counters each
    // time a busy view is shown; stop keeps them.
    m_infoIcon->setVisible(!view.busy);
    m_wheel->setVisible(view.busy);
    if (view.busy)
        m_wheel->start();
    else
        m_wheel->stop();
}

void UpdateWizardMainWidget::setDefaultButton(const VWL::Button* button) {
    // Exactly one button gets hasFocus "true", or neither for a null pointer; any button not
    // chosen gets "false".
    m_actionButton->setAttribute(PageAttributes::hasFocus(), button == m_actionButton.get() ? "true" : "false");
    m_quitButton->setAttribute(PageAttributes::hasFocus(), button == m_quitButton.get() ? "true" : "false");
}

void UpdateWizardMainWidget::onQuit() {
    // Quit is ignored while the worker writes; with no current application, nothing happens
    // either.
    if (state() == Updating)
        return;
    if (UIA::Application* application = UIA::currentApplication())
        application->requestQuit();
}

void UpdateWizardMainWidget::onAboutButton() {
    // The overlay covers the page, and its margins centre the 450 by 274 panel. An 800 by 600 page
    // leaves 350 and 326 spare, giving margins of 175 and 163 on each side. An odd spare gives its
    // extra pixel to the right or bottom margin.
    m_overlay->setPosition(position());
    m_overlay->setSize(size());
    const std::int32_t spareWidth = m_overlay->size().width - kAboutWidth;
    const std::int32_t spareHeight = m_overlay->size().height - kAboutHeight;
    const std::int32_t left = spareWidth / 2;
    const std::int32_t top = spareHeight / 2;
    m_overlay->setMargins(left, top, spareWidth - left, spareHeight - top);
    // Shown first: children of a hidden widget are not arranged.
    m_overlay->setVisible(true);
    // The overlay's children are laid out explicitly right after it becomes visible.
    VWL::Bar::arrangeChildren(*m_overlay, kLeftToRight, 0);
}

// A click on the overlay hides it; nothing else on the page changes.
void UpdateWizardMainWidget::onAboutOverlayClicked() { m_overlay->setVisible(false); }

void UpdateWizardMainWidget::afterLayout() {
    // The base layout runs first, so the sizes read here are current.
    VWL::Bar::afterLayout();
    const std::int32_t height = m_infoLabel->size().height;
    // A zero height leaves the label where it is. Otherwise, for a 100-pixel panel, a 40-pixel
    // label and a top margin of 4, y = (60 >> 1) - 4 = 26.
    if (height != 0)
        m_infoLabel->setPosition(
            GP::Point{0, ((m_infoPanel->size().height - height) >> 1) - m_infoLabel->margins().top});
}

}  // namespace VM
