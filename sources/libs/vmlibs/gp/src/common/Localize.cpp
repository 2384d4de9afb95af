/*
 * Routes text lookups to a single installed provider and falls back to the caller's default text.
 */
#include "vm/gp/Localize.h"

#include <mutex>

namespace VM::GP {

namespace {

// Recursive, so the same thread can re-enter these functions while it holds the lock.
std::recursive_mutex providerMutex;
std::unique_ptr<LocalizedStringProvider> provider;

}  // namespace

void installLocalizedStringProvider(std::unique_ptr<LocalizedStringProvider> newProvider) {
    // The old provider is shut down before the new one takes its place.
    removeLocalizedStringProvider();
    std::lock_guard<std::recursive_mutex> lock(providerMutex);
    provider = std::move(newProvider);
}

void removeLocalizedStringProvider() {
    std::lock_guard<std::recursive_mutex> lock(providerMutex);
    if (!provider)
        return;
    provider->shutdown();
    provider.reset();
}

bool localize(const char* key, const char* defaultText, std::string& out, int flags) {
    std::lock_guard<std::recursive_mutex> lock(providerMutex);
    if (provider && provider->lookup(key, out, flags))
        return true;
    // On a miss, out gets the default text, or an empty string for null, and false is returned.
    out = defaultText ? defaultText : "";
    return false;
}

}  // namespace VM::GP
