#include "core/ResourceName.h"

#include <algorithm>

namespace VM::VWL::DETAIL {

bool isConfinedName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return false;
    if (name.find(':') != std::string::npos)
        return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        // Windows drops trailing dots and blanks, so "..." and ".. " climb too.
        const std::string component = name.substr(start, end - start);
        if (component.find_first_not_of(". ") == std::string::npos &&
            std::count(component.begin(), component.end(), '.') >= 2)
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace VM::VWL::DETAIL
