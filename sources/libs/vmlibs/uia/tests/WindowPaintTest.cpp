// Painting read back from the screen of the X display.
#include "WindowTestSupport.h"

#include "ScreenPixels.h"

#include "vm/gp/Region.h"
#include "vm/uia/DeviceContext.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/Picture.h"
#include "vm/uia/PictureDC.h"
#include "vm/uia/WindowImpl.h"
#include "vm/uia/WindowParams.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <vector>

namespace {

using VM::GP::Rect;
using VM::UIA::Picture;
using VM::UIA::WindowParams;
using VM::UIA::Testing::bitmapPixels;
using VM::UIA::Testing::screenPixels;
using WindowTest::RecordingWindow;
using WindowTest::WindowFixture;
namespace EC = VM::UIA::EventCode;

using WindowPaint = WindowFixture;

// Each pixel tells where it came from: green the column, blue the row.
std::uint32_t positionColour(int x, int y) {
    // x sits in bits 8 to 15 and y in bits 0 to 7, so point 3,4 gives 0x0304. The two stay apart
    // only while both are below 256, which the 200 by 100 window keeps.
    return (static_cast<std::uint32_t>(x) << 8) | static_cast<std::uint32_t>(y);
}

// The handler keeps a reference to picture, so the picture must outlive every paint the window
// handles. It draws the picture into the paint's device context and marks the paint handled.
void paintWith(RecordingWindow* window, Picture& picture) {
    window->onEvent = [&picture](std::int32_t code, void* data, bool& handled) {
        if (code != EC::WindowPaint)
            return;
        static_cast<VM::UIA::DeviceContext*>(data)->drawPicture(&picture, false);
        handled = true;
    };
}

// Each pixel of the picture holds its own position with full alpha. The screen read-back has no
// alpha, so it is compared with positionColour alone.
TEST_F(WindowPaint, APaintCopiesItsRectangleFromTheSamePlaceOfThePicture) {
    constexpr int W = 200, H = 100;
    RecordingWindow* window = createWindow(W, H);
    HWND hwnd = window->hwnd();
    Picture picture;
    ASSERT_TRUE(picture.resize(W, H, true));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            picture.at(x, y) = 0xFF000000u | positionColour(x, y);
    paintWith(window, picture);
    window->events.clear();

    // invalidate marks the whole window, and UpdateWindow sends the paint at once instead of
    // waiting for the queue.
    window->invalidate();
    UpdateWindow(hwnd);
    WindowTest::pumpMessages(100);  // Wine hands the window's surface to the X server on its own time
    std::vector<std::uint32_t> pixels = screenPixels(hwnd, W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(positionColour(x, y), pixels[y * W + x]) << x << ',' << y;
    EXPECT_FALSE(window->eventsOf({EC::WindowPaint}).empty());

    // Only the invalidated part is copied again.
    picture.fill(0xFFFF0000);
    // Rect is left, top, right, bottom with right and bottom exclusive, as the inside test below
    // shows: columns 20 to 59 and rows 10 to 39 turn red while the rest keeps the old positions.
    window->impl()->invalidateRect(Rect{20, 10, 60, 40});
    UpdateWindow(hwnd);
    WindowTest::pumpMessages(100);
    pixels = screenPixels(hwnd, W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool inside = x >= 20 && x < 60 && y >= 10 && y < 40;
            ASSERT_EQ(inside ? 0xFF0000u : positionColour(x, y), pixels[y * W + x]) << x << ',' << y;
        }
}

// With auto-delete on, destroying the window inside the paint handler must close the native window
// and delete the object exactly once.
TEST_F(WindowPaint, AHandlerThatDestroysTheWindowWhilePaintingEndsThePaintSafely) {
    RecordingWindow* window = createWindow(200, 100);
    window->setAutoDelete(true);
    HWND hwnd = window->hwnd();
    Picture picture;
    ASSERT_TRUE(picture.resize(200, 100, true));
    picture.fill(0xFF00FF00);
    window->onEvent = [&](std::int32_t code, void* data, bool& handled) {
        if (code != EC::WindowPaint)
            return;
        static_cast<VM::UIA::DeviceContext*>(data)->drawPicture(&picture, false);
        window->destroy();
        handled = true;
    };
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(1, RecordingWindow::deletionsOf(window));
}

TEST_F(WindowPaint, InvalidatingARegionInvalidatesEachOfItsRectangles) {
    RecordingWindow* window = createWindow(200, 100);
    HWND hwnd = window->hwnd();
    // The node pool is acquired before any Region exists, and the region lives in the inner block
    // so it is destroyed before the pool is released.
    ASSERT_TRUE(VM::GP::Region::acquireNodePool());
    {
        VM::GP::Region region;
        region.addRect(Rect{10, 10, 20, 20});
        region.addRect(Rect{50, 30, 60, 40});
        // ValidateRect clears any pending update, so the update region read below holds only what
        // invalidateRegion added.
        ValidateRect(hwnd, nullptr);
        window->invalidateRegion(region);
    }
    VM::GP::Region::releaseNodePool();
    HRGN expected = CreateRectRgn(10, 10, 20, 20);
    HRGN second = CreateRectRgn(50, 30, 60, 40);
    CombineRgn(expected, expected, second, RGN_OR);
    // GetUpdateRgn copies the window's pending update into this empty region, and ERROR means it
    // could not be read.
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(ERROR, GetUpdateRgn(hwnd, update, FALSE));
    EXPECT_TRUE(EqualRgn(expected, update)) << "not the bounding rectangle";
    DeleteObject(expected);
    DeleteObject(second);
    DeleteObject(update);
}

// Before the message, each device context is filled with 0x123456. Both cases must return 1, so
// the default procedure never erases: without a brush the fill survives, and with a red background
// the window paints red itself.
TEST_F(WindowPaint, TheBackgroundIsErasedOnlyWithABrushAndNeverByTheDefaultProcedure) {
    struct Case {
        const char* name;
        bool withBrush;
        std::uint32_t expected;
    };
    for (const Case c : {Case{"no brush", false, 0x123456u}, Case{"red brush", true, 0xFF0000u}}) {
        auto* window = new RecordingWindow;
        m_windows.push_back(window);
        WindowParams params;
        if (c.withBrush) {
            params.fields = WindowParams::FieldBackground;
            params.background = RGB(0xFF, 0, 0);
        }
        window->create(params);
        VM::UIA::PictureDC dc(VM::GP::Size{4, 4});
        HBRUSH brush = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
        RECT all{0, 0, 4, 4};
        FillRect(dc.dc(), &all, brush);
        DeleteObject(brush);
        EXPECT_EQ(1, SendMessageW(window->hwnd(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.dc()), 0)) << c.name;
        HBITMAP bitmap = dc.detachBitmap();
        const std::uint32_t pixel = bitmapPixels(bitmap, 1, 1)[0];
        DeleteObject(bitmap);
        EXPECT_EQ(c.expected, pixel) << c.name;
    }
}

// The 40 by 30 frameless layered window matches the picture size, so the sample at index 15*40+20,
// point 20,15, must show the fill colour without its alpha.
TEST_F(WindowPaint, ALayeredWindowTakesItsPictureWhole) {
    auto* window = new RecordingWindow;
    m_windows.push_back(window);
    WindowParams params;
    params.fields = WindowParams::FieldSize | WindowParams::FieldPosition;
    params.rect = Rect{300, 300, 340, 330};
    params.options = WindowParams::OptionFrameless | WindowParams::OptionLayered;
    window->create(params);
    window->show(true);
    ASSERT_TRUE(window->isLayered());
    ASSERT_TRUE(window->isTransparent());
    EXPECT_TRUE(GetWindowLongW(window->hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED);

    Picture picture;
    ASSERT_TRUE(picture.resize(40, 30, true));
    picture.fill(0xFF2040C0);
    EXPECT_TRUE(window->updateLayered(picture));
    WindowTest::pumpMessages(50);
    const std::vector<std::uint32_t> pixels = screenPixels(window->hwnd(), 40, 30);
    EXPECT_EQ(0x2040C0u, pixels[15 * 40 + 20]);

    Picture empty;
    EXPECT_TRUE(window->updateLayered(empty)) << "nothing to push is no failure";
    // createWindow makes an ordinary window without the layered option, which serves as the
    // contrast case.
    RecordingWindow* plain = createWindow(40, 30);
    EXPECT_FALSE(plain->updateLayered(picture)) << "only layered windows take pictures";
}

}  // namespace
