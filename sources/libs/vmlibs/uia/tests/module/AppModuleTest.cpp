// The process-wide module slot: this executable's own two modules, constructed
// during static initialisation, and the run function driving the first.
#include "vm/gp/Language.h"
#include "vm/gp/Localize.h"
#include "vm/uia/AppModule.h"
#include "vm/uia/Application.h"
#include "vm/uia/IApplication.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Every fake appends to this shared log. configure clears it, and tests compare the whole
// sequence, so both the order and the count of calls matter.
std::vector<std::string> calls;

// It implements only IApplication, not Application, so currentApplication gives null while it is
// bound.
class FakeApplication : public VM::UIA::IApplication {
public:
    explicit FakeApplication(bool initResult) : m_initResult(initResult) {}
    // The "app.~" entry shows that releasing the module deletes the bound application.
    ~FakeApplication() override { calls.push_back("app.~"); }
    void setModule(VM::UIA::AppModule* module) override {
        calls.push_back(module ? "app.setModule" : "app.setModule(null)");
    }
    std::int32_t run() override {
        calls.push_back("app.run");
        // SetUnhandledExceptionFilter returns the previous filter, so setting null and then
        // putting the old one back reads the filter active during run without changing it.
        filterWhileRunning = SetUnhandledExceptionFilter(nullptr);
        SetUnhandledExceptionFilter(filterWhileRunning);
        return 0;
    }
    static inline LPTOP_LEVEL_EXCEPTION_FILTER filterWhileRunning = nullptr;
    bool init() override {
        calls.push_back("app.init");
        return m_initResult;
    }
    void exit(bool initResult) override { calls.push_back(initResult ? "app.exit(true)" : "app.exit(false)"); }
    void requestQuit() override {}
    void postToMainThread(std::function<void()>) override {}
    void setTimerInterval(std::int32_t) override {}
    std::int32_t timerInterval() override { return 40; }
    std::uint64_t startTimer(std::int64_t, std::function<void()>) override { return 0; }
    void stopTimer(std::uint64_t) override {}

private:
    bool m_initResult;
};

// init binds a new FakeApplication when bindApplication is set and returns initResult; exit always
// releases the application, so none stays bound between cases.
class FakeModule : public VM::UIA::AppModule {
public:
    bool init() override {
        calls.push_back("init");
        if (bindApplication)
            setApplication(new FakeApplication(applicationInitResult));
        return initResult;
    }
    void exit(bool result) override {
        calls.push_back(result ? "exit(true)" : "exit(false)");
        releaseApplication();
    }
    bool wantsLocaleSetting() override {
        calls.push_back("wantsLocaleSetting");
        return wantsLocale;
    }
    std::string localeName(bool fromPreference) override {
        calls.push_back(fromPreference ? "localeName(true)" : "localeName(false)");
        // This delegates to the base class so the real locale lookup still runs; only the flag is
        // logged.
        return AppModule::localeName(fromPreference);
    }

    bool initResult = true;
    bool bindApplication = true;
    bool applicationInitResult = true;
    bool wantsLocale = false;
};

// Both constructed before main: the first one is the module.
FakeModule firstModule;
// It is constructed after firstModule, so it never becomes the instance and is never driven.
FakeModule secondModule;

// Only firstModule is configured. wantsLocale is reset each time so the locale test's setting does
// not leak into other cases.
void configure(bool initResult, bool bindApplication, bool applicationInitResult) {
    firstModule.initResult = initResult;
    firstModule.bindApplication = bindApplication;
    firstModule.applicationInitResult = applicationInitResult;
    firstModule.wantsLocale = false;
    calls.clear();
}

TEST(AppModule, TheFirstModuleConstructedIsTheModule) {
    EXPECT_EQ(&firstModule, VM::UIA::AppModule::instance());
    EXPECT_EQ(0, VM::UIA::hostMode());
}

TEST(AppModule, RunFunctionCallOrder) {
    const struct {
        const char* name;
        bool initResult, bindApplication, applicationInitResult;
        std::vector<std::string> calls;
    } cases[] = {
        {"successful start",
         true,
         true,
         true,
         {"wantsLocaleSetting", "localeName(false)", "init", "app.setModule", "app.init", "app.run", "exit(true)",
          "app.exit(true)", "app.setModule(null)", "app.~"}},
        {"failed start", false, false, true, {"wantsLocaleSetting", "localeName(false)", "init", "exit(false)"}},
        {"failed start with a bound application",
         false,
         true,
         true,
         {"wantsLocaleSetting", "localeName(false)", "init", "app.setModule", "app.init", "exit(false)",
          "app.exit(false)", "app.setModule(null)", "app.~"}},
        {"application init fails: its exit runs at once and again at release",
         false,
         true,
         false,
         {"wantsLocaleSetting", "localeName(false)", "init", "app.setModule", "app.init", "app.exit(false)",
          "exit(false)", "app.exit(false)", "app.setModule(null)", "app.~"}},
        {"successful start without an application: no loop",
         true,
         false,
         true,
         {"wantsLocaleSetting", "localeName(false)", "init", "exit(true)"}},
    };
    // For example, "failed start": init returns false and binds nothing, so the run function skips
    // the application entirely and calls exit(false) right after init.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        configure(c.initResult, c.bindApplication, c.applicationInitResult);
        VM::UIA::runApplicationModule();
        EXPECT_EQ(c.calls, calls);
        EXPECT_EQ(nullptr, firstModule.application());
    }
    // The second module was never driven.
    EXPECT_EQ(nullptr, secondModule.application());
}

// It returns a value the crash filter never returns, so the two can be told apart after the run.
LONG WINAPI outerFilter(EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; }

// The crash filter guards the run function, and so the loop's dispatch and
// ticks: it is the filter while the loop runs, and the one before comes back.
TEST(AppModule, TheCrashFilterGuardsTheRunFunction) {
    configure(true, true, true);
    const LPTOP_LEVEL_EXCEPTION_FILTER before = SetUnhandledExceptionFilter(outerFilter);
    FakeApplication::filterWhileRunning = nullptr;
    VM::UIA::runApplicationModule();
    // The filter returned here is the one current after the run; it must be outerFilter again.
    const LPTOP_LEVEL_EXCEPTION_FILTER after = SetUnhandledExceptionFilter(before);
    ASSERT_NE(nullptr, FakeApplication::filterWhileRunning);
    EXPECT_NE(outerFilter, FakeApplication::filterWhileRunning);
    EXPECT_EQ(outerFilter, after);
    // Unarmed, as in this system: it lets the search go on.
    EXCEPTION_RECORD record{};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    CONTEXT context{};
    EXCEPTION_POINTERS pointers{&record, &context};
    // The filter is called directly with a made-up access violation, without raising one.
    EXPECT_EQ(EXCEPTION_CONTINUE_SEARCH, FakeApplication::filterWhileRunning(&pointers));
}

TEST(AppModule, ASecondApplicationIsRefusedAndNotTaken) {
    configure(true, false, true);
    auto* bound = new FakeApplication(true);
    EXPECT_TRUE(firstModule.setApplication(bound));
    FakeApplication second(true);
    calls.clear();
    // The refusal logs nothing, not even setModule, and the stack object is never deleted by the
    // module.
    EXPECT_FALSE(firstModule.setApplication(&second));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(bound, firstModule.application());
    firstModule.releaseApplication();
    EXPECT_EQ(nullptr, firstModule.application());
    firstModule.releaseApplication();  // nothing bound: nothing happens
}

TEST(AppModule, CurrentApplicationIsTheBoundApplicationObject) {
    configure(true, false, true);
    EXPECT_EQ(nullptr, VM::UIA::currentApplication());
    auto* fake = new FakeApplication(true);
    firstModule.setApplication(fake);
    // Bound, but not an Application.
    EXPECT_EQ(nullptr, VM::UIA::currentApplication());
    firstModule.releaseApplication();

    auto* application = new VM::UIA::Application();
    EXPECT_TRUE(firstModule.setApplication(application));
    EXPECT_EQ(application, VM::UIA::currentApplication());
    EXPECT_EQ(&firstModule, application->module());
    firstModule.releaseApplication();
    EXPECT_EQ(nullptr, VM::UIA::currentApplication());
}

class LocaleProvider : public VM::GP::LocalizedStringProvider {
public:
    // The lookup is expected to be called with flags equal to 2.
    bool lookup(const char* key, std::string& out, int flags) override {
        EXPECT_EQ(2, flags);
        if (std::string(key) != "Locale")
            return false;
        out = "DEU";
        return true;
    }
    void shutdown() override {}
};

TEST(AppModule, TheLocaleSettingReachesTheRuntimeServicesOnlyWhenWanted) {
    VM::GP::installLocalizedStringProvider(std::make_unique<LocaleProvider>());

    configure(false, false, true);
    VM::UIA::runApplicationModule();
    // calls[0] is always wantsLocaleSetting, so calls[1] is the locale query.
    EXPECT_EQ("localeName(false)", calls[1]);
    const std::string userLanguage = VM::GP::languageCode();
    // Without the wanted setting, the user's language stays in effect, and resetting it leaves it
    // unchanged.
    VM::GP::setLanguage(nullptr);
    EXPECT_EQ(VM::GP::languageCode(), userLanguage);

    configure(false, false, true);
    firstModule.wantsLocale = true;
    VM::UIA::runApplicationModule();
    EXPECT_EQ("localeName(true)", calls[1]);
    EXPECT_EQ("DEU", VM::GP::languageCode());

    // The provider is removed and the language reset so that later tests see the user's language.
    VM::GP::removeLocalizedStringProvider();
    VM::GP::setLanguage(nullptr);
}

TEST(FileVersion, TheVersionResourcesFileVersionTextIsAppended) {
    std::string out = "v";
    // The version text is appended after the existing "v" rather than replacing it.
    EXPECT_TRUE(VM::UIA::fileVersionString(nullptr, out));
    EXPECT_EQ("v1.2.0  (R286)", out);
}

}  // namespace
