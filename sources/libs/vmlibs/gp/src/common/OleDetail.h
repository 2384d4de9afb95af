/*
 * Declares two argument-less void functions in the VM::GP::DETAIL namespace.
 */
#pragma once

namespace VM::GP::DETAIL {

void oleInitialize();
void oleUninitialize();

}  // namespace VM::GP::DETAIL
