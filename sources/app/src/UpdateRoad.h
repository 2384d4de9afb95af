#pragma once
// The road of one update as the page walks it, without anything to show: the seven states,
// what the action button does in each, and the poll of the worker's result with the check
// of the updated unit. The page shows each state it enters; the console driver walks the
// same road and prints it.

#include "FirmwareUpdaterModel.h"
#include "UpdateResult.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace VM {

class UpdateRoad {
public:
    enum State : std::int32_t {
        ConnectPrompt = 0,
        UpToDate = 1,
        UpdateAvailable = 2,
        Updating = 3,
        BootFailed = 4,
        UpdateSucceeded = 5,
        UpdateError = 6,
    };

    struct tCallbacks {
        FirmwareUpdaterModel::tScan scan;
        FirmwareUpdaterModel::tEnterDfu enterDfu;
        FirmwareUpdaterModel::tFindDfu findDfu;
        FirmwareUpdaterModel::tStartUpdate startUpdate;
        FirmwareUpdaterModel::tGetInfo getInfo;
    };

    // What the fields show of a unit.
    struct tDevice {
        std::string serialNumber;
        std::string installed;
        std::string newest;
        bool updateAvailable = false;
    };

    struct tListener {
        // Each state as it is entered; the number is the error view's (0 elsewhere).
        std::function<void(State, std::int32_t errorNumber)> entered;
        // A unit's identity and revisions were read.
        std::function<void(const tDevice&)> deviceRead;
        // A callback threw; the road says what it did about it.
        std::function<void(const std::string& line)> failed;
    };

    using tSleep = std::function<void(std::chrono::milliseconds)>;

    // A controller that is not back right after its update gets this long once more.
    static constexpr std::chrono::milliseconds kSecondLook{5000};

    UpdateRoad();
    UpdateRoad(const UpdateRoad&) = delete;
    UpdateRoad& operator=(const UpdateRoad&) = delete;

    void setListener(tListener listener) { m_listener = std::move(listener); }
    // The wait before the second look for a controller that is not back yet.
    void setSleep(tSleep sleep) { m_sleep = std::move(sleep); }

    // Enters ConnectPrompt and takes the first step: the controller is looked for at once.
    void start(tCallbacks callbacks);
    // One transition: what the action button does.
    void step();
    // One look at the worker's result while Updating; true while the worker still runs.
    bool poll();

    State state() const { return m_state; }
    // The worker's result, as the road last handed it to startUpdate.
    const UpdateResult& result() const { return m_result; }
    // The carried revision with no unit: "-" for the installed revision and the serial number.
    tDevice blankDevice() const;

private:
    template <class Body>
    void guarded(Body body);
    void fail(const char* what);
    void enter(State state, std::int32_t errorNumber = 0);
    tDevice readDevice();
    void startUpdating();
    // After the image was written: the updated unit is back with the carried revision.
    bool updatedUnitIsBack();

    tCallbacks m_callbacks;
    tListener m_listener;
    tSleep m_sleep;
    State m_state = ConnectPrompt;
    UpdateResult m_result;
    // startUpdate answered true: from then on only the worker's result ends the update.
    bool m_workerStarted = false;
};

}  // namespace VM
