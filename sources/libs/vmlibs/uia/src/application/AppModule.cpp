/*
 * Keeps the first AppModule constructed as the process-wide module, attaches one IApplication to
 * it, and runs the start-up sequence. runApplicationModule holds a crash filter for the whole run
 * and calls the steps in order: locale and module init, the application loop, then module exit.
 */
#include "vm/uia/AppModule.h"

#include "application/CrashFilterScope.h"

#include "vm/gp/Init.h"
#include "vm/gp/Language.h"
#include "vm/gp/Localize.h"
#include "vm/uia/Application.h"
#include "vm/uia/IApplication.h"

namespace VM::UIA {

namespace {

// Written during static initialisation only, read afterwards: no lock. A
// function-local static, so that modules in other translation units see it ready.
AppModule*& moduleSlot() {
    static AppModule* slot = nullptr;
    return slot;
}

}  // namespace

AppModule::AppModule() {
    // Only the first module constructed becomes the instance; later ones are not registered.
    if (!moduleSlot())
        moduleSlot() = this;
}

AppModule::~AppModule() { releaseApplication(); }

bool AppModule::wantsLocaleSetting() { return false; }

std::string AppModule::localeName(bool fromPreference) {
    std::string name;
    if (fromPreference)
        GP::localize("Locale", "", name, 2);
    return name;
}

AppModule* AppModule::instance() { return moduleSlot(); }

bool AppModule::setApplication(IApplication* application) {
    if (m_application)
        return false;
    // A second application is refused. setModule comes before init, and a failed init is answered
    // with exit(false), but the application stays attached until releaseApplication deletes it.
    m_application = application;
    application->setModule(this);
    const bool result = application->init();
    if (!result)
        application->exit(false);
    return result;
}

void AppModule::releaseApplication() {
    IApplication* application = m_application;
    if (!application)
        return;
    // The application is told the module's init result as it exits, then detached and deleted.
    application->exit(m_initResult);
    application->setModule(nullptr);
    m_application = nullptr;
    delete application;
}

Application* currentApplication() {
    AppModule* module = AppModule::instance();
    return module ? dynamic_cast<Application*>(module->application()) : nullptr;
}

std::int32_t& hostMode() {
    static std::int32_t mode = 0;
    return mode;
}

bool preInitApplicationModule() {
    AppModule* module = AppModule::instance();
    if (!module)
        return false;
    const bool wantsLocale = module->wantsLocaleSetting();
    // With the default wantsLocaleSetting (false) the name stays empty; only true reads the
    // "Locale" preference.
    const std::string locale = module->localeName(wantsLocale);
    GP::setLanguage(locale.c_str());
    GP::setStopped(false);
    const bool result = module->init();
    module->setInitResult(result);
    return result;
}

void runApplicationLoop() {
    AppModule* module = AppModule::instance();
    if (module && module->application())
        module->application()->run();
}

void exitApplicationModule() {
    if (AppModule* module = AppModule::instance())
        module->exit(module->initResult());
}

void runApplicationModule() {
    const DETAIL::CrashFilterScope crashFilter;
    // The loop runs only after a successful init, while the module's exit runs either way.
    if (preInitApplicationModule())
        runApplicationLoop();
    exitApplicationModule();
}

}  // namespace VM::UIA
