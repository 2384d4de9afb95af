/*
 * Tests process services: conversion of counter ticks to milliseconds, DPI function lookups, home
 * and known folder paths, opening URLs through a replaceable ShellExecute, and the crash filter.
 * The DETAIL hooks setShellExecute and setCrashBox swap in fakes that record calls, and each test
 * resets them to nullptr at its end. homeFolderFrom receives lambdas for the profile and the
 * environment, so every fallback can be tried without touching the real environment.
 */
#include "vm/gp/Counter.h"
#include "vm/gp/CrashHandler.h"
#include "vm/gp/Dpi.h"
#include "vm/gp/Folders.h"
#include "vm/gp/Shell.h"

#include "../src/common/HomeFolder.h"
#include "../src/win32/CrashHandlerWin32.h"
#include "../src/win32/ShellWin32.h"

#include <windows.h>
#include <knownfolders.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(Counter, OneFrequencyOfTicksIsOneSecond) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    EXPECT_EQ(1000, VM::GP::counterToMilliseconds(frequency.QuadPart));
    EXPECT_EQ(0, VM::GP::counterToMilliseconds(0));
    // For example, 7/2 of the frequency in ticks is 3.5 seconds, which gives 3500 ms.
    EXPECT_EQ(3 * 1000 + 500, VM::GP::counterToMilliseconds(frequency.QuadPart * 7 / 2));
    // A counter of centuries still converts without overflow.
    const std::int64_t century = frequency.QuadPart * 3600 * 24 * 36525;
    EXPECT_EQ(std::int64_t{3600} * 24 * 36525 * 1000, VM::GP::counterToMilliseconds(century));

    const std::int64_t before = VM::GP::performanceCounter();
    // Two successive reads must not go backwards.
    EXPECT_LE(before, VM::GP::performanceCounter());
}

TEST(Dpi, LookupsGiveTheSystemsFunctionsAndTheSameAnswerEachTime) {
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    const struct {
        VM::GP::tFunctionAddress (*lookup)();
        const char* name;
    } cases[] = {
        {VM::GP::lookupGetDpiForWindow, "GetDpiForWindow"},
        {VM::GP::lookupGetThreadDpiAwarenessContext, "GetThreadDpiAwarenessContext"},
        {VM::GP::lookupSetThreadDpiAwarenessContext, "SetThreadDpiAwarenessContext"},
    };
    for (const auto& c : cases) {
        // The expected value is whatever GetProcAddress finds in user32, null if the export is
        // missing, so the check holds on systems without these functions.
        EXPECT_EQ(reinterpret_cast<VM::GP::tFunctionAddress>(GetProcAddress(user32, c.name)), c.lookup()) << c.name;
        EXPECT_EQ(c.lookup(), c.lookup()) << c.name;
    }
    // This one is only checked to be stable across calls.
    EXPECT_EQ(VM::GP::lookupGetDpiForMonitor(), VM::GP::lookupGetDpiForMonitor());
}

// The order is profile, then USERPROFILE, then HOMEDRIVE joined with HOMEPATH ("E:" and "\h" give
// "E:\h"). The profile wins even when USERPROFILE is set. If only one of the two drive and path
// variables exists, a filesystem_error is thrown.
TEST(Folders, HomeFolderFallsBackToTheEnvironmentThenThrows) {
    using Env = std::map<std::string, std::wstring>;
    const std::optional<std::wstring> none;
    const struct {
        std::optional<std::wstring> profile;
        Env env;
        const wchar_t* home;
    } cases[] = {
        {L"C:\\users\\q7", {{"USERPROFILE", L"D:\\p"}}, L"C:\\users\\q7"},
        {none, {{"USERPROFILE", L"D:\\p"}, {"HOMEDRIVE", L"E:"}, {"HOMEPATH", L"\\h"}}, L"D:\\p"},
        {none, {{"HOMEDRIVE", L"E:"}, {"HOMEPATH", L"\\h"}}, L"E:\\h"},
        {none, {{"HOMEDRIVE", L"E:"}}, nullptr},
        {none, {{"HOMEPATH", L"\\h"}}, nullptr},
    };
    for (const auto& c : cases) {
        const auto profile = [&] { return c.profile; };
        const auto environment = [&](const char* name) -> std::optional<std::wstring> {
            const auto found = c.env.find(name);
            return found == c.env.end() ? std::nullopt : std::optional<std::wstring>(found->second);
        };
        if (c.home) {
            EXPECT_EQ(c.home, VM::GP::DETAIL::homeFolderFrom(profile, environment));
        } else {
            try {
                VM::GP::DETAIL::homeFolderFrom(profile, environment);
                ADD_FAILURE() << "no error";
            } catch (const std::filesystem::filesystem_error& error) {
                EXPECT_NE(std::string::npos, std::string(error.what()).find("Home folder cannot be inferred"));
            }
        }
    }
}

TEST(Folders, KnownFoldersAreFoundAndAnUnknownOneThrows) {
    EXPECT_FALSE(VM::GP::homeFolderPath().empty());
    EXPECT_FALSE(VM::GP::documentsFolderPath().empty());
    EXPECT_EQ(VM::GP::knownFolderPath(FOLDERID_Documents), VM::GP::documentsFolderPath());

    // A made-up GUID, so the shell does not know the folder and knownFolderPath must throw.
    const GUID unknown = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    try {
        VM::GP::knownFolderPath(unknown);
        ADD_FAILURE() << "no error";
    } catch (const std::filesystem::filesystem_error& error) {
        EXPECT_NE(std::string::npos, std::string(error.what()).find("Could not retrieve known folder path"));
    }
}

// One recorded call of the fake ShellExecute.
struct ShellCall {
    std::wstring verb, target;
    INT show;
};
std::vector<ShellCall> shellCalls;
// Returned by the fake as an HINSTANCE, which openURL judges as success only above 32.
INT_PTR shellAnswer = 42;

HINSTANCE WINAPI fakeShellExecute(HWND, LPCWSTR verb, LPCWSTR target, LPCWSTR, LPCWSTR, INT show) {
    shellCalls.push_back({verb, target, show});
    return reinterpret_cast<HINSTANCE>(shellAnswer);
}

TEST(OpenURL, AsksTheShellToOpenAndSucceedsAbove32) {
    VM::GP::DETAIL::setShellExecute(fakeShellExecute);
    shellCalls.clear();
    // A null URL fails without reaching the shell at all.
    EXPECT_FALSE(VM::GP::openURL(nullptr));
    EXPECT_TRUE(shellCalls.empty());

    const struct {
        INT_PTR answer;
        bool opened;
    } cases[] = {{42, true}, {33, true}, {32, false}, {2, false}};
    for (const auto& c : cases) {
        shellAnswer = c.answer;
        EXPECT_EQ(c.opened, VM::GP::openURL("https://example.invalid/q7")) << c.answer;
    }
    shellAnswer = 42;
    EXPECT_TRUE(VM::GP::openURL("C:\\Fotos\\M\xC3\xBCnchen.png"));
    VM::GP::DETAIL::setShellExecute(nullptr);

    // Four cases plus the UTF-8 path make five calls, with none from the null URL. The path
    // arrives converted to UTF-16.
    ASSERT_EQ(5u, shellCalls.size());
    EXPECT_EQ(L"open", shellCalls[0].verb);
    EXPECT_EQ(L"https://example.invalid/q7", shellCalls[0].target);
    EXPECT_EQ(SW_SHOWNORMAL, shellCalls[0].show);
    EXPECT_EQ(L"C:\\Fotos\\M\u00FCnchen.png", shellCalls[4].target);
}

// filter returns EXCEPTION_CONTINUE_SEARCH in every case, so the next handler still runs. Unarmed,
// it shows no box. Armed, it ignores STATUS_INVALID_HANDLE, shows the box for the first access
// violation and none for the second. The box is recorded as caption:text.
TEST(CrashHandler, UnarmedOrFiredOrInvalidHandleLetsTheSearchGoOn) {
    std::vector<std::wstring> boxes;
    VM::GP::DETAIL::setCrashBox(
        [&](const wchar_t* text, const wchar_t* caption) { boxes.push_back(std::wstring(caption) + L":" + text); });
    EXCEPTION_RECORD record = {};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    EXCEPTION_POINTERS pointers = {&record, nullptr};
    EXCEPTION_RECORD invalidHandleRecord = {};
    invalidHandleRecord.ExceptionCode = static_cast<DWORD>(STATUS_INVALID_HANDLE);
    EXCEPTION_POINTERS invalidHandle = {&invalidHandleRecord, nullptr};

    EXPECT_EQ(EXCEPTION_CONTINUE_SEARCH, VM::GP::CrashHandler::filter(&pointers));
    EXPECT_TRUE(boxes.empty());

    // Armed without dumps, so nothing is written.
    VM::GP::CrashHandler::arm(0, L"", L"", L"It crashed", L"Q7");
    EXPECT_EQ(EXCEPTION_CONTINUE_SEARCH, VM::GP::CrashHandler::filter(&invalidHandle));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(EXCEPTION_CONTINUE_SEARCH, VM::GP::CrashHandler::filter(&pointers));
    EXPECT_EQ(EXCEPTION_CONTINUE_SEARCH, VM::GP::CrashHandler::filter(&pointers));
    EXPECT_EQ(std::vector<std::wstring>{L"Q7:It crashed"}, boxes);
    VM::GP::DETAIL::setCrashBox(nullptr);
}

TEST(CrashHandler, AnUnknownDumpKindWritesNothing) {
    const std::wstring path = std::filesystem::temp_directory_path().wstring() + L"\\q7-unknown-kind.dmp";
    // Dump kind 3 is not recognised, so writeDump fails and creates no file.
    EXPECT_FALSE(VM::GP::CrashHandler::writeDump(path, 3, nullptr));
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
