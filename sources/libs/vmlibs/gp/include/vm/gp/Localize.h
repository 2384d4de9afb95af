#pragma once
// Optional look-up of translated texts.

#include <memory>
#include <string>

namespace VM::GP {

class LocalizedStringProvider {
public:
    virtual ~LocalizedStringProvider() = default;
    virtual bool lookup(const char* key, std::string& out, int flags) = 0;
    // Called before the provider is destroyed.
    virtual void shutdown() = 0;
};

// The library owns the provider; exit shuts it down and destroys it.
void installLocalizedStringProvider(std::unique_ptr<LocalizedStringProvider> provider);
void removeLocalizedStringProvider();

// The provider's answer, or false with the default text in out.
bool localize(const char* key, const char* defaultText, std::string& out, int flags);

}  // namespace VM::GP
