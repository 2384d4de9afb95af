#pragma once
// The plain single-text widget.

#include "vm/vwl/TextPanel.h"

#include <memory>
#include <string>

namespace VM::VWL {

class Label : public TextPanel<Label> {
public:
    Label() = default;
    ~Label() override;

    GP::Identifier typeName() const override;

    // styleClass may be null: the class stays as it is.
    virtual std::shared_ptr<Label> init(const std::string& text, const char* styleClass);
};

}  // namespace VM::VWL
