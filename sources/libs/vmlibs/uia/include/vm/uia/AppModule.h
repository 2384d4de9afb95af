#pragma once
// The one application module of a program and the run function that drives it.
//
// A program defines one static object of a class derived from AppModule; the
// first module constructed in the process is the module. WinMain calls
// runApplicationModule and returns 0.

#include <cstdint>
#include <string>

namespace VM::UIA {

class Application;
class IApplication;

class AppModule {
public:
    AppModule();
    // Releases an application that exit left bound.
    virtual ~AppModule();

    AppModule(const AppModule&) = delete;
    AppModule& operator=(const AppModule&) = delete;

    virtual bool init() = 0;
    // Called whether or not init succeeded, with its result.
    virtual void exit(bool initResult) = 0;
    virtual bool wantsLocaleSetting();
    // With true the localized "Locale" setting, otherwise empty.
    virtual std::string localeName(bool fromPreference);

    // The registered module, or null.
    static AppModule* instance();

    // Binds the application (the module owns it from now on) and runs its init;
    // when init fails its exit(false) runs at once, and it stays bound. False
    // without binding when an application is already bound.
    bool setApplication(IApplication* application);
    // Exit with initResult, unbinding and deletion of the bound application.
    void releaseApplication();

    IApplication* application() const { return m_application; }
    bool initResult() const { return m_initResult; }
    void setInitResult(bool result) { m_initResult = result; }

private:
    bool m_initResult = false;
    IApplication* m_application = nullptr;
};

// The Application bound to the registered module, or null.
Application* currentApplication();

// 0 for a standalone program; nothing in this program changes it.
std::int32_t& hostMode();

// Appends the program file's version text, or "?.??.???" and false. The module
// argument is not used.
bool fileVersionString(AppModule* module, std::string& out);

// The run function: preInit, the loop when preInit succeeded, exit always.
void runApplicationModule();
bool preInitApplicationModule();
void runApplicationLoop();
void exitApplicationModule();

}  // namespace VM::UIA
