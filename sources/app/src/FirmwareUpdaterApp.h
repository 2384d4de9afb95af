#pragma once
// The updater's application: one instance per user session, the 627 by 335 window that
// holds the update page, and the question before quitting while an update runs.

#include "vm/vwl/App.h"

#include <boost/function.hpp>

#include <cstdint>

namespace VM {

class FirmwareUpdaterModel;

class FirmwareUpdaterApp : public VWL::App {
public:
    static constexpr int windowWidth = 627;
    static constexpr int windowHeight = 335;
    static constexpr std::int32_t aboutCommand = 30003;
    static constexpr std::int32_t supportPageCommand = 40000;
    static constexpr std::int32_t homePageCommand = 40001;

    // The model is not owned and must outlive the application.
    explicit FirmwareUpdaterApp(FirmwareUpdaterModel* model);
    ~FirmwareUpdaterApp() override;

    // False when another instance runs (it has been asked to come to the front).
    bool init() override;
    void exit(bool initResult) override;
    bool handleEvent(std::int32_t code, void* data, std::uint64_t context) override;

    // The question asked before quitting during an update.
    static const char* const quitQuestion;

private:
    bool onQuitQuery(bool& mayQuit);

    boost::function<void()> m_showAbout;
    FirmwareUpdaterModel* m_model;
};

}  // namespace VM
