// The diagnostics broadcast, apart from the library's start-up: the style-sheet
// parser reports through it and needs nothing else of the library.

#include "vm/vwl/Library.h"

#include <utility>
#include <vector>

namespace VM::VWL {
namespace {

struct Listeners {
    std::vector<std::pair<std::size_t, tDiagnosticsListener>> entries;
    std::size_t next = 1;
};

Listeners& listeners() {
    static Listeners instance;
    return instance;
}

}  // namespace

std::size_t addDiagnosticsListener(tDiagnosticsListener listener) {
    Listeners& all = listeners();
    const std::size_t handle = all.next++;
    all.entries.emplace_back(handle, std::move(listener));
    return handle;
}

void removeDiagnosticsListener(std::size_t handle) {
    auto& entries = listeners().entries;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->first == handle) {
            entries.erase(it);
            return;
        }
    }
}

void broadcastDiagnostic(const std::string& message) {
    // A copy, so that a listener may remove itself while being called.
    const auto entries = listeners().entries;
    for (const auto& entry : entries) {
        if (entry.second)
            entry.second(message);
    }
}

}  // namespace VM::VWL
