// What one tick of a widget window costs on the updater's 627 by 335 window
// with about 30 widgets, each with its line of text in the toolkit's default
// font: idle, after one small change, and a full repaint, beside one copy of
// the whole picture to the screen.
// Not a test: run by hand.

#include "vm/uia/AppModule.h"
#include "vm/uia/Application.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/Font.h"
#include "vm/uia/Init.h"
#include "vm/uia/StandaloneWindow.h"
#include "vm/uia/WindowParams.h"
#include "vm/vwl/Library.h"
#include "vm/vwl/PaintContext.h"
#include "vm/vwl/Widget.h"
#include "vm/vwl/Window.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

// Client-area size in pixels, since the window parameters mark size and position as client values.
constexpr int kWidth = 627;
constexpr int kHeight = 335;

// The application module that setApplication and releaseApplication are called on. init always
// succeeds and exit does nothing.
class BenchModule : public VM::UIA::AppModule {
public:
    bool init() override { return true; }
    void exit(bool) override {}
};
BenchModule s_module;

// Fills its whole box with its colour, frames it in 0xFF000000, and draws its caption in white,
// inset by 4 pixels, whenever a style font is found.
class Tile : public VM::VWL::Widget {
public:
    Tile(std::uint32_t colour, std::string caption) : m_colour(colour), m_caption(std::move(caption)) {}
    VM::GP::Identifier typeName() const override { return VM::GP::Identifier(std::string("Tile")); }
    void paint(VM::VWL::PaintContext& context) override {
        context.fillAndFrame({0, 0, size().width, size().height}, m_colour, 0xFF000000);
        // drawText takes a non-const Font, while getStyleFont returns a const one.
        if (auto* font = const_cast<VM::UIA::Font*>(getStyleFont()))
            context.drawText(m_caption, {4, 4, size().width - 4, size().height - 4}, *font, 0xFFFFFFFF, 0, false);
    }
    void setColour(std::uint32_t colour) {
        // markDirty makes the next tick repaint this tile alone, which is the case the "one small
        // widget" run measures.
        m_colour = colour;
        markDirty(0);
    }

private:
    std::uint32_t m_colour;
    std::string m_caption;
};

std::shared_ptr<Tile> tile(std::uint32_t colour, int x, int y, int w, int h, std::string caption) {
    auto t = std::make_shared<Tile>(colour, std::move(caption));
    t->setPosition({x, y});
    t->setSize({w, h});
    return t;
}

// Repeats run until at least 400 ms have passed, so runs is at least 1 before the division. It
// prints the mean time per run, for example 400000 us over 2000 runs gives 200.00 us. Clock reads
// are counted inside each run.
void report(const char* name, const std::function<void()>& run) {
    using Clock = std::chrono::steady_clock;
    int runs = 0;
    const auto start = Clock::now();
    auto elapsed = Clock::duration::zero();
    while (elapsed < std::chrono::milliseconds(400)) {
        run();
        ++runs;
        elapsed = Clock::now() - start;
    }
    const double us = std::chrono::duration<double, std::micro>(elapsed).count() / runs;
    std::printf("%-40s %10.2f us  (%d runs)\n", name, us, runs);
}

// Drains every queued message without waiting, so window creation and destruction finish before
// the program goes on.
void pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace

int main() {
    using VM::VWL::Window;
    // Starts the application, then the window layer, then the toolkit at 272. Teardown at 317 to
    // 319 runs in the reverse order.
    if (!s_module.setApplication(new VM::UIA::Application) || !VM::UIA::init())
        return 1;
    VM::VWL::init_vwl();
    {
        auto root = tile(0xFF202020, 0, 0, kWidth, kHeight, "");
        auto panel = tile(0xFF303030, 10, 10, kWidth - 20, kHeight - 60, "");
        root->addChild(panel, "panel");
        std::shared_ptr<Tile> small;
        // Places 28 tiles in 7 columns by 4 rows, 86 and 66 pixels apart. Tile 27 lands at column
        // 6, row 3, that is x 520, y 202, in grey 0xFFD8D8D8. With root and panel that makes the
        // 30 widgets printed below. The last tile ends up as small.
        for (int i = 0; i < 28; ++i) {
            auto t = tile(0xFF000000u | static_cast<std::uint32_t>(i * 0x080808), (i % 7) * 86 + 4, (i / 7) * 66 + 4,
                          80, 60, "tile " + std::to_string(i));
            panel->addChild(t, "tile" + std::to_string(i));
            small = t;
        }
        auto* window = new Window<VM::UIA::StandaloneWindow>;
        window->setRootWidget(root, "root");
        VM::UIA::WindowParams params;
        params.fields = VM::UIA::WindowParams::FieldSize | VM::UIA::WindowParams::FieldSizeIsClient |
                        VM::UIA::WindowParams::FieldPosition | VM::UIA::WindowParams::FieldPositionIsClient;
        params.options = VM::UIA::WindowParams::OptionFixedSize;
        // Left, top, right, bottom: a client area of 627 by 335 at 50, 50.
        params.rect = {50, 50, 50 + kWidth, 50 + kHeight};
        params.setTitle("Repaint benchmark");
        // Without the font the tiles would be timed without their text.
        if (!window->create(params) || !root->getStyleFont()) {
            std::fprintf(stderr, "no window, or no font resource 1 for the widgets' text\n");
            return 1;
        }
        window->show(true);
        pump();
        // The HWND is found by title for RedrawWindow, so this text must match setTitle above.
        HWND hwnd = FindWindowW(nullptr, L"Repaint benchmark");

        std::printf("%d widgets on %d x %d\n", 30, kWidth, kHeight);
        auto tick = [&] { window->handleEvent(VM::UIA::EventCode::TimerTick, nullptr, 0); };
        // One tick before timing, so the first full paint is not counted as idle.
        tick();
        report("idle tick (nothing dirty)", tick);
        std::uint32_t colour = 0xFF000000;
        report("tick after one small widget changed", [&] {
            // XOR flips the colour between 0xFF000000 and 0xFFFFFFFF on every run, keeping alpha,
            // so each run is a real change.
            small->setColour(colour ^= 0x00FFFFFF);
            tick();
        });
        report("full repaint (all widgets)", [&] { window->repaintAll(); });
        report("copy of the whole picture to the screen",
               [&] { RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); });
        // Destroys the window before deleting it, then pumps the messages that destruction posts.
        window->destroy();
        delete window;
        pump();
    }
    VM::VWL::exit_vwl();
    VM::UIA::exit();
    s_module.releaseApplication();
    return 0;
}
