/*
 * The constructor installs crashFilter, which defers to GP::CrashHandler::filter, as the process's
 * unhandled-exception filter and keeps the previous filter as a void pointer; the destructor
 * restores it.
 */
#include "application/CrashFilterScope.h"

#include "vm/gp/CrashHandler.h"

#include <windows.h>

namespace VM::UIA::DETAIL {

namespace {

LONG WINAPI crashFilter(EXCEPTION_POINTERS* pointers) { return GP::CrashHandler::filter(pointers); }

}  // namespace

CrashFilterScope::CrashFilterScope() : m_previous(reinterpret_cast<void*>(SetUnhandledExceptionFilter(crashFilter))) {}

CrashFilterScope::~CrashFilterScope() {
    SetUnhandledExceptionFilter(reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER>(m_previous));
}

}  // namespace VM::UIA::DETAIL
