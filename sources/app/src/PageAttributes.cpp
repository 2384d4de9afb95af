/*
 * Makes one shared identifier for each page style attribute, spelled exactly as the function's own
 * name.
 */
#include "PageAttributes.h"

namespace VM::PageAttributes {

// The function-local static is built once, on the first call, and each later call returns it;
// #name turns the argument into that spelling.
#define VM_PAGE_ATTRIBUTE(name)                                                                                        \
    GP::Identifier name() {                                                                                            \
        static const GP::Identifier id(#name);                                                                         \
        return id;                                                                                                     \
    }

VM_PAGE_ATTRIBUTE(background)
VM_PAGE_ATTRIBUTE(hasFocus)
VM_PAGE_ATTRIBUTE(icon)
VM_PAGE_ATTRIBUTE(product)
VM_PAGE_ATTRIBUTE(state)
VM_PAGE_ATTRIBUTE(step)
VM_PAGE_ATTRIBUTE(titleLength)

#undef VM_PAGE_ATTRIBUTE

}  // namespace VM::PageAttributes
