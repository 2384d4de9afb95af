/*
 * A single-line text widget: init installs the text painter, sets the text and the style class,
 * and returns itself as a shared Label pointer.
 */
#include "vm/vwl/Label.h"

namespace VM::VWL {

Label::~Label() = default;

GP::Identifier Label::typeName() const {
    static const GP::Identifier name(std::string("Label"));
    return name;
}

std::shared_ptr<Label> Label::init(const std::string& text, const char* styleClass) {
    installTextPainter();
    markDirty(0);
    changeText(text);
    setStyleClass(styleClass);
    return std::static_pointer_cast<Label>(shared_from_this());
}

}  // namespace VM::VWL
