/*
 * Keeps the library's process-wide state in one struct made on first use. init_vwl acquires the
 * region node pool and creates the manager container, and exit_vwl destroys the container and
 * releases the pool. The skin-folder switch and the work clock are plain fields set and read
 * through free functions. managerContainer and styleSheetManager give null before init_vwl and
 * after exit_vwl.
 */
#include "vm/vwl/Library.h"

#include "vm/gp/Assertion.h"
#include "vm/gp/Region.h"
#include "vm/uia/FontEngine.h"
#include "vm/vwl/ManagerContainer.h"

#include <memory>
#include <utility>

namespace VM::VWL {
namespace {

struct LibraryState {
    bool initialised = false;
    bool skinFolderEnabled = false;
    UIA::InputMeter::tClock skinWorkClock;
    bool opaqueBackBuffer = false;
    bool defaultFontHinting = false;
    std::unique_ptr<ManagerContainer> container;
};

LibraryState& state() {
    static LibraryState instance;
    return instance;
}

}  // namespace

void init_vwl() {
    LibraryState& library = state();
    // Calling init_vwl again without exit_vwl in between fails an assertion.
    if (library.initialised)
        GP::assertionFailed("init_vwl", 27, nullptr);
    GP::Region::acquireNodePool();
    library.container = std::make_unique<ManagerContainer>();
    library.initialised = true;
}

void exit_vwl() {
    LibraryState& library = state();
    // The container is moved out before it is destroyed, so managerContainer already gives null
    // while its destructor runs.
    std::unique_ptr<ManagerContainer> container = std::move(library.container);
    container.reset();
    // An exit_vwl without a matching init_vwl leaves the pool alone, so each acquire has exactly
    // one release.
    if (library.initialised)
        GP::Region::releaseNodePool();
    library.initialised = false;
}

bool isInitialised() { return state().initialised; }

void setSkinFolderEnabled(bool enabled) { state().skinFolderEnabled = enabled; }
bool skinFolderEnabled() { return state().skinFolderEnabled; }
void setSkinWorkClock(UIA::InputMeter::tClock clock) { state().skinWorkClock = std::move(clock); }
const UIA::InputMeter::tClock& skinWorkClock() { return state().skinWorkClock; }
bool opaqueBackBuffer() { return state().opaqueBackBuffer; }
bool defaultFontHinting() { return state().defaultFontHinting; }

ManagerContainer* managerContainer() { return state().container.get(); }
StyleSheetManager* styleSheetManager() {
    ManagerContainer* container = managerContainer();
    return container ? container->styleSheetManager() : nullptr;
}

const UIA::FontDescription& defaultFontDescription() {
    // Built on the first call only: hinting is read at that moment, and later calls return that
    // same description.
    static const UIA::FontDescription description = [] {
        UIA::FontDescription made;
        made.resourceId = 1;
        made.size = 12;
        made.styleFlags = defaultFontHinting() ? UIA::FontDescription::Hinting : 0;
        made.engine = &UIA::FontEngine::instance();
        return made;
    }();
    return description;
}

}  // namespace VM::VWL
