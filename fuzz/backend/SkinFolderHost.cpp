// The file back end on the fuzzing host. Only the skin folder exists: a path in
// it is matched as Windows matches names (either slash, case-blind, trailing
// dots and blanks dropped, "." skipped), a name Windows refuses fails, and a
// reserved device name ends the run, since on Windows it opens the device. The
// look-up only reads, so a write ends the run as well.

#include "SkinFolderHost.h"

#include "win32/FileWin32.h"

#include <boost/filesystem/path.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <locale>
#include <optional>
#include <vector>

namespace VM::FUZZ {
namespace {

// Narrow paths as a Windows code page reads them: no name fails to convert. Bytes
// beyond ASCII become '?', which no file name holds, since this host's standard
// library cannot take other wide characters into a path (Windows keeps them wide):
// such a name is not found here.
class AsciiCodecvt : public std::codecvt<wchar_t, char, std::mbstate_t> {
protected:
    result do_out(std::mbstate_t&, const wchar_t* from, const wchar_t* fromEnd, const wchar_t*& fromNext, char* to,
                  char* toEnd, char*& toNext) const override {
        while (from != fromEnd && to != toEnd) {
            const wchar_t c = *from++;
            *to++ = c >= 0 && c < 0x80 ? static_cast<char>(c) : '?';
        }
        fromNext = from;
        toNext = to;
        return from == fromEnd ? ok : partial;
    }
    result do_in(std::mbstate_t&, const char* from, const char* fromEnd, const char*& fromNext, wchar_t* to,
                 wchar_t* toEnd, wchar_t*& toNext) const override {
        while (from != fromEnd && to != toEnd) {
            const unsigned char c = static_cast<unsigned char>(*from++);
            *to++ = c < 0x80 ? static_cast<wchar_t>(c) : L'?';
        }
        fromNext = from;
        toNext = to;
        return from == fromEnd ? ok : partial;
    }
    result do_unshift(std::mbstate_t&, char* to, char*, char*& toNext) const override {
        toNext = to;
        return noconv;
    }
    int do_encoding() const noexcept override { return 1; }
    bool do_always_noconv() const noexcept override { return false; }
    int do_length(std::mbstate_t&, const char* from, const char* fromEnd, std::size_t most) const override {
        return static_cast<int>(std::min<std::size_t>(most, static_cast<std::size_t>(fromEnd - from)));
    }
    int do_max_length() const noexcept override { return 1; }
};

[[noreturn]] void fail(const char* what, const std::string& path) {
    std::fprintf(stderr, "fuzz_skin: %s: %s\n", what, path.c_str());
    std::abort();
}

std::string narrow(const std::wstring& wide) {
    std::string out;
    for (wchar_t c : wide)
        out.push_back(c >= 0 && c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

bool reservedDevice(std::string component) {
    component = component.substr(0, component.find('.'));
    while (!component.empty() && component.back() == ' ')
        component.pop_back();
    static const char* const names[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
    for (const char* name : names) {
        if (component == name)
            return true;
    }
    return component.size() == 4 && (component.compare(0, 3, "com") == 0 || component.compare(0, 3, "lpt") == 0) &&
           component[3] >= '1' && component[3] <= '9';
}

// The name Windows opens for a path inside the skin folder, lower case; none
// for a name it refuses. A device name is no file: opening one ends the run,
// and no file can hold one.
std::optional<std::string> windowsName(const std::string& relative, bool opening) {
    std::vector<std::string> components;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = relative.size();
        std::string component = relative.substr(start, end - start);
        start = end + 1;
        for (char c : component) {
            if (static_cast<unsigned char>(c) < 32 || std::strchr("<>:\"|?*", c))
                return std::nullopt;
        }
        if (component == "..") {
            if (components.empty())
                return std::nullopt;
            components.pop_back();
            continue;
        }
        while (!component.empty() && (component.back() == '.' || component.back() == ' '))
            component.pop_back();
        if (component.empty())
            continue;
        std::transform(component.begin(), component.end(), component.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        components.push_back(component);
    }
    if (components.empty())
        return std::nullopt;
    if (reservedDevice(components.back())) {
        if (opening)
            fail("a reserved device name opens the device on Windows", relative);
        return std::nullopt;
    }
    std::string name;
    for (const std::string& component : components)
        name += (name.empty() ? "" : "/") + component;
    return name;
}

std::map<std::string, std::string>& files() {
    static std::map<std::string, std::string> held;
    return held;
}

// The file each open stream reads, by its place among the held files: one
// file under every spelling, as Windows names it by volume and index.
std::map<std::FILE*, std::uint64_t>& openedFiles() {
    static std::map<std::FILE*, std::uint64_t> opened;
    return opened;
}

}  // namespace

const std::wstring& moduleFolder() {
    static const std::wstring made = [] {
        boost::filesystem::path::imbue(std::locale(std::locale::classic(), new AsciiCodecvt));
        const char* temporary = std::getenv("TMPDIR");
        const std::string folder = std::string(temporary && *temporary ? temporary : "/tmp") + "/q7-fuzz-skin-module";
        struct stat status {};
        for (const std::string& path : {folder, folder + "/skin"}) {
            if (mkdir(path.c_str(), 0700) != 0 && (stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)))
                fail("cannot make the folder", path);
        }
        return std::wstring(folder.begin(), folder.end());
    }();
    return made;
}

void setSkinFiles(const std::map<std::string, std::string>& given) {
    files().clear();
    openedFiles().clear();
    for (const auto& file : given) {
        if (const std::optional<std::string> name = windowsName(file.first, false))
            files().emplace(*name, file.second);
    }
}

}  // namespace VM::FUZZ

namespace VM::GP::DETAIL {

std::FILE* openFileWin32(const std::wstring& path, const wchar_t* mode) {
    const std::string narrowPath = FUZZ::narrow(path);
    if (std::wstring(mode) != L"rb")
        FUZZ::fail("the skin folder is only read, yet was opened to write", narrowPath);
    // Without the long-path prefix Windows opens no path of MAX_PATH characters or more.
    if (path.size() >= 260)
        return nullptr;
    const std::string skin = FUZZ::narrow(FUZZ::moduleFolder()) + "/skin/";
    if (narrowPath.compare(0, skin.size(), skin) != 0)
        return nullptr;
    const std::optional<std::string> name = FUZZ::windowsName(narrowPath.substr(skin.size()), true);
    if (!name)
        return nullptr;
    const auto found = FUZZ::files().find(*name);
    if (found == FUZZ::files().end())
        return nullptr;
    // The stream reads the held bytes in place; they stay until the next input.
    static char none;
    std::string& bytes = found->second;
    std::FILE* file = fmemopen(bytes.empty() ? &none : bytes.data(), bytes.size(), "rb");
    if (file)
        FUZZ::openedFiles()[file] = static_cast<std::uint64_t>(std::distance(FUZZ::files().begin(), found)) + 1;
    return file;
}

std::int64_t tellFileWin32(std::FILE* file) { return ftello(file); }

bool seekFileWin32(std::FILE* file, std::int64_t offset, int whence) { return fseeko(file, offset, whence) == 0; }

// No other process shares the folder.
bool lockFileWin32(std::FILE*, bool) { return true; }
bool unlockFileWin32(std::FILE*) { return true; }

bool truncateFileWin32(std::FILE*) { return false; }

bool fileIdentityWin32(std::FILE* file, std::uint64_t& volume, std::uint64_t& index) {
    const auto found = FUZZ::openedFiles().find(file);
    if (found == FUZZ::openedFiles().end())
        return false;
    volume = 1;
    index = found->second;
    return true;
}

}  // namespace VM::GP::DETAIL
