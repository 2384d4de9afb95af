// The yardstick of the start-up benchmark: the least a Win32 program does to show a
// window of the updater's size with one painted colour.

#include <windows.h>

namespace {

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // Fills only the invalidated rectangle, in the colour the start-up benchmark waits for. The
    // first time that colour shows at its probe point, the run's timing ends.
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        HBRUSH brush = CreateSolidBrush(RGB(47, 77, 99));
        FillRect(dc, &paint.rcPaint, brush);
        // The brush is created on each paint and deleted before EndPaint, so no GDI object
        // outlives the message.
        DeleteObject(brush);
        EndPaint(hwnd, &paint);
        return 0;
    }
    // The benchmark closes the window with WM_CLOSE, and the default handler then destroys it. The
    // quit posted here is what ends the loop in WinMain.
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = L"BareWindow";
    RegisterClassW(&windowClass);
    // 627 by 335 is the wanted client size. AdjustWindowRect grows it, for the same style, to the
    // outer size that the caption and borders need.
    RECT rect{0, 0, 627, 335};
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    AdjustWindowRect(&rect, style, FALSE);
    HWND hwnd = CreateWindowW(L"BareWindow", L"Bare window", style, CW_USEDEFAULT, CW_USEDEFAULT,
                              rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, instance, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    MSG msg;
    // GetMessageW returns 0 on WM_QUIT and -1 on error; both end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
