#pragma once
// The updater's whole window content: the revisions, the serial number and the device
// picture, a message with a status icon or the turning wheel, an action button whose
// meaning follows the state, QUIT, and an About overlay. It shows the road of one update
// (UpdateRoad), driven by the action button and, while an update runs, by the pane's tick;
// it reaches the controller only through the model's callbacks.

#include "FirmwareUpdaterModel.h"
#include "UpdateRoad.h"
#include "UpdateWizardView.h"

#include "vm/vwl/Bar.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace VM::VWL {
class Button;
class Label;
class MultilineLabel;
}  // namespace VM::VWL

namespace VM {

class SpinningProgressWheel;

class UpdateWizardMainWidget : public VWL::Bar {
public:
    using State = UpdateRoad::State;
    static constexpr State ConnectPrompt = UpdateRoad::ConnectPrompt;
    static constexpr State UpToDate = UpdateRoad::UpToDate;
    static constexpr State UpdateAvailable = UpdateRoad::UpdateAvailable;
    static constexpr State Updating = UpdateRoad::Updating;
    static constexpr State BootFailed = UpdateRoad::BootFailed;
    static constexpr State UpdateSucceeded = UpdateRoad::UpdateSucceeded;
    static constexpr State UpdateError = UpdateRoad::UpdateError;

    // The model's texts 0 to 11.
    struct tTexts {
        std::string productName;
        std::string productCode;
        std::string productCode2;
        std::string appName;
        std::string appTitle;
        std::string legalNotice;
        std::string version;
        std::string contributors[5];

        static tTexts of(const FirmwareUpdaterModel& model);
    };

    using tSleep = UpdateRoad::tSleep;

    // Builds the tree; the page starts in ConnectPrompt without having shown it.
    static std::shared_ptr<UpdateWizardMainWidget> create(tTexts texts);
    ~UpdateWizardMainWidget() override;

    // Shows the connect prompt and takes the first step: the controller is looked for
    // before the window is shown.
    void setCallbacks(FirmwareUpdaterModel::tScan scan, FirmwareUpdaterModel::tEnterDfu enterDfu,
                      FirmwareUpdaterModel::tFindDfu findDfu, FirmwareUpdaterModel::tStartUpdate startUpdate,
                      FirmwareUpdaterModel::tGetInfo getInfo);
    // One transition: what the action button does.
    void step();
    // Nothing while an update runs.
    void onQuit();
    void onAboutButton();
    void onAboutOverlayClicked();

    // Polls the worker's result once per pane tick while updating.
    void onTimer() override;
    // Centres the message in the information panel.
    void afterLayout() override;

    // The wait before the second look for a controller that is not back yet.
    void setSleep(tSleep sleep) { m_road.setSleep(std::move(sleep)); }

    State state() const { return m_road.state(); }
    // The message as last formatted.
    const std::string& message() const { return m_message; }

    VWL::Button& actionButton() const { return *m_actionButton; }
    VWL::Button& quitButton() const { return *m_quitButton; }
    VWL::Button& aboutButton() const { return *m_aboutButton; }
    VWL::Button& overlay() const { return *m_overlay; }
    VWL::Bar& infoPanel() const { return *m_infoPanel; }
    VWL::Label& infoIcon() const { return *m_infoIcon; }
    VWL::MultilineLabel& infoLabel() const { return *m_infoLabel; }
    VWL::Label& newestValue() const { return *m_newestValue; }
    VWL::Label& installedValue() const { return *m_installedValue; }
    VWL::Label& serialValue() const { return *m_serialValue; }
    VWL::Label& deviceImageOverlay() const { return *m_deviceImageOverlay; }
    VWL::Label& aboutTitle() const { return *m_aboutTitle; }
    VWL::Label& aboutVersion() const { return *m_aboutVersion; }
    SpinningProgressWheel& wheel() const { return *m_wheel; }

    struct tKey {
        explicit tKey() = default;
    };
    UpdateWizardMainWidget(tKey, tTexts texts);

private:
    void build();
    std::shared_ptr<VWL::Label> addRevisionRow(VWL::Bar& revisions, const char* valueClass, const char* caption,
                                               const char* captionClass);

    void show(State state, std::int32_t errorNumber);
    void showDevice(const UpdateRoad::tDevice& device);
    void setDefaultButton(const VWL::Button* button);

    tTexts m_texts;

    std::shared_ptr<VWL::Bar> m_titlePanel;
    std::shared_ptr<VWL::Button> m_aboutButton;
    std::shared_ptr<VWL::Bar> m_bodyPanel;
    std::shared_ptr<VWL::Bar> m_firmwarePanel;
    std::shared_ptr<VWL::Bar> m_deviceImage;
    std::shared_ptr<VWL::Label> m_deviceImageOverlay;
    std::shared_ptr<VWL::Label> m_newestValue;
    std::shared_ptr<VWL::Label> m_installedValue;
    std::shared_ptr<VWL::Label> m_serialValue;
    std::shared_ptr<VWL::Bar> m_infoPanel;
    std::shared_ptr<VWL::Label> m_infoIcon;
    std::shared_ptr<VWL::MultilineLabel> m_infoLabel;
    std::shared_ptr<VWL::Bar> m_buttonPanel;
    std::shared_ptr<VWL::Button> m_actionButton;
    std::shared_ptr<VWL::Button> m_quitButton;
    std::shared_ptr<VWL::Button> m_overlay;
    std::shared_ptr<VWL::Bar> m_overlayPanel;
    std::shared_ptr<VWL::Bar> m_aboutInfos;
    std::shared_ptr<VWL::Label> m_aboutTitle;
    std::shared_ptr<VWL::Label> m_aboutVersion;
    std::shared_ptr<VWL::Label> m_aboutNotice;
    std::shared_ptr<VWL::Label> m_aboutFirmwareRevision;
    std::shared_ptr<SpinningProgressWheel> m_wheel;

    UpdateRoad m_road;
    std::string m_message;
};

}  // namespace VM
