#include "vm/uia/Url.h"

#include <regex>

namespace VM::UIA {

bool isUrl(const char* text) {
    if (!text)
        return false;
    static const std::regex uriReference(R"(^(([^:\/?#]+):)?(//([^\/?#]*))?([^?#]*)(\?([^#]*))?(#(.*))?)",
                                         std::regex::ECMAScript);
    return std::regex_match(text, uriReference);
}

}  // namespace VM::UIA
