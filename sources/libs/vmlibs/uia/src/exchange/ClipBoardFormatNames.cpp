/*
 * Names of the clipboard formats: two fixed names, plus an internal one that ends in a random
 * UUID. The internal name is made once per process, so it differs from other processes' internal
 * names.
 */
#include "vm/uia/ClipBoardFormat.h"

#include "vm/gp/Text.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

namespace VM::UIA {

const char* const kTextFormatName = "velmora.unicodetext";
const char* const kFileListFormatName = "velmora.filelist";

const std::string& internalFormatName() {
    static const std::string name = [] {
        const std::string uuid = boost::uuids::to_string(boost::uuids::random_generator()());
        return std::string("velmora.") + "application.internalclipboardformat." +
               GP::asciiString(uuid.data(), uuid.size());
    }();
    return name;
}

}  // namespace VM::UIA
