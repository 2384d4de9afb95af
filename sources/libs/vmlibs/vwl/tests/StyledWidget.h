#pragma once
// A widget of any type name that paints itself with the style painter, and a
// pane-hosted chain of them, for the style tests.

#include "WidgetTestSupport.h"

#include "vm/uia/EventCode.h"
#include "vm/vwl/Pane.h"
#include "vm/vwl/StylePainter.h"
#include "vm/vwl/Widget.h"

#include <memory>
#include <string>
#include <vector>

namespace VM::VWL::Testing {

class StyledWidget : public Widget {
public:
    explicit StyledWidget(const std::string& type, const std::string& text = std::string())
        : m_type(type), m_text(text) {}

    GP::Identifier typeName() const override { return m_type; }
    bool isDormant() const override { return dormant; }
    void paint(PaintContext& context) override {
        painter.paint(*this, context);
        if (!m_text.empty())
            painter.paintText(*this, m_text, context, 0);
    }
    bool acceptsMouseEvent(bool insideClip, std::int32_t, const void*) override { return false; }
    void applyStyle() override {
        Widget::applyStyle();
        ++restyles;
    }

    StylePainter painter;
    int restyles = 0;
    bool dormant = false;

private:
    GP::Identifier m_type;
    std::string m_text;
};

// "Type.class#id"; the class is set through setStyleClass.
inline std::shared_ptr<StyledWidget> makeStyled(const std::string& description) {
    std::string parts[3];
    std::string* part = &parts[0];
    for (char c : description) {
        if (c == '.')
            part = &parts[1];
        else if (c == '#')
            part = &parts[2];
        else
            *part += c;
    }
    auto widget = std::make_shared<StyledWidget>(parts[0]);
    if (!parts[1].empty())
        widget->setStyleClass(parts[1].c_str());
    widget->setId(parts[2]);
    return widget;
}

// A chain of styled widgets from the pane's root down, each as large as the
// pane, so that the pointer at any point is over the last one.
class StyledChain {
public:
    StyledChain(Pane& pane, const std::vector<std::string>& descriptions) : m_pane(pane) {
        pane.setSize({40, 40});
        for (const std::string& description : descriptions) {
            std::shared_ptr<StyledWidget> widget = makeStyled(description);
            const std::string id = widget->id().str();
            if (m_widgets.empty())
                pane.setRootWidget(widget, id);
            else
                m_widgets.back()->addChild(widget, id);
            widget->setSize({40, 40});
            m_widgets.push_back(widget);
        }
        settle();
    }
    ~StyledChain() { m_pane.setRootWidget(nullptr, std::string()); }

    StyledWidget& subject() { return *m_widgets.back(); }
    std::shared_ptr<StyledWidget> subjectPointer() { return m_widgets.back(); }
    StyledWidget& at(std::size_t i) { return *m_widgets.at(i); }
    void settle() {
        GP::Region dirty;
        m_pane.updateAndCollect(dirty);
    }
    void press() { m_pane.dispatchMouse(UIA::EventCode::MouseButton, {{5, 5}, 0, 1, UIA::MouseAction::Press}); }

private:
    Pane& m_pane;
    std::vector<std::shared_ptr<StyledWidget>> m_widgets;
};

}  // namespace VM::VWL::Testing
