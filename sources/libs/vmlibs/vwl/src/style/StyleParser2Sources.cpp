// Where a parser's sheets come from outside memory: the resource container, or
// files beside the importing sheet. Apart from the parser itself, which reads
// text and needs neither.

#include "vm/vwl/StyleParser2.h"

#include "vm/gp/FileStream.h"
#include "vm/gp/Text.h"
#include "vm/vwl/ManagerContainer.h"

#include <boost/filesystem/path.hpp>

namespace VM::VWL {
namespace {

std::string fileNameOf(const std::wstring& path) {
    return GP::utf16ToUtf8(boost::filesystem::path(path).filename().wstring());
}

// Null when the file cannot be opened for reading.
std::shared_ptr<GP::FileStream> openFile(const std::wstring& path) {
    auto stream = std::make_shared<GP::FileStream>();
    stream->fileStorage().open(path, GP::IStorage::AccessRead, GP::FileStorage::NoLock);
    const std::int32_t state = stream->fileStorage().state();
    if (state != GP::IStorage::Ok && state != GP::IStorage::AtEnd)
        return nullptr;
    return stream;
}

StyleParser2::tImportSource importSourceOf(ManagerContainer* resources) {
    if (resources) {
        return [resources](const std::string& resolved) {
            ManagerContainer::tOpenedResource opened =
                resources->openResource(resolved, ManagerContainer::KindStyleSheet, true);
            return StyleParser2::tImport{std::move(opened.stream), resolved, std::move(opened.key)};
        };
    }
    return [](const std::string& resolved) {
        const std::wstring path = GP::utf8ToUtf16(resolved);
        return StyleParser2::tImport{openFile(path), fileNameOf(path)};
    };
}

}  // namespace

StyleParser2::StyleParser2(ManagerContainer* resources, std::shared_ptr<UIA::InputMeter> meter)
    : StyleParser2(importSourceOf(resources), std::move(meter)) {}

bool StyleParser2::parseFile(const std::wstring& path) {
    const std::shared_ptr<GP::FileStream> stream = openFile(path);
    if (!stream)
        return false;
    m_path = path;
    return parseStream(*stream, fileNameOf(path));
}

}  // namespace VM::VWL
