// The floor for the Windows start-up benchmark: a bare Win32 window with the main window's size,
// menu bar and labels, and no file at all. It ends once it is on screen and painted, as
// orlinde_startup does: the program cannot start much faster than this.

#include <windows.h>

namespace {

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_CTLCOLORSTATIC) {
        SetBkColor(reinterpret_cast<HDC>(wparam), RGB(255, 192, 128));
        return static_cast<LRESULT>(GetClassLongPtrW(window, GCLP_HBRBACKGROUND));
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

HFONT labelfont(int height, bool italic)
{
    return CreateFontW(height, 0, 0, 0, FW_BOLD, italic, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                       VARIABLE_PITCH | FF_SWISS, L"MS Sans Serif");
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    WNDCLASSEXW windowclass{};
    windowclass.cbSize = sizeof windowclass;
    windowclass.lpfnWndProc = procedure;
    windowclass.hInstance = instance;
    windowclass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowclass.hbrBackground = CreateSolidBrush(RGB(255, 192, 128));
    windowclass.lpszClassName = L"Floor";
    RegisterClassExW(&windowclass);

    const HMENU file = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, 1, L"&Add Verse");
    AppendMenuW(file, MF_STRING, 2, L"&Edit Verses");
    const HMENU menubar = CreateMenu();
    AppendMenuW(menubar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
    AppendMenuW(menubar, MF_STRING, 3, L"&quit");

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame{0, 0, 671, 217};
    AdjustWindowRectEx(&frame, style, TRUE, 0);
    const HWND window = CreateWindowExW(
        0, L"Floor", L"Orlinde", style, CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
        frame.bottom - frame.top, nullptr, menubar, instance, nullptr);
    const HWND heading =
        CreateWindowExW(0, L"STATIC", L"Orlinde", WS_CHILD | WS_VISIBLE | SS_CENTER, 152, 8, 345,
                        49, window, nullptr, instance, nullptr);
    SendMessageW(heading, WM_SETFONT, reinterpret_cast<WPARAM>(labelfont(-30, true)), FALSE);
    const HWND verse = CreateWindowExW(0, L"STATIC", L"1 Thessalonians 5:17  Pray without ceasing.",
                                       WS_CHILD | WS_VISIBLE | SS_CENTER, 40, 48, 569, 497, window,
                                       nullptr, instance, nullptr);
    SendMessageW(verse, WM_SETFONT, reinterpret_cast<WPARAM>(labelfont(-18, false)), FALSE);

    ShowWindow(window, show);
    UpdateWindow(window);
    PostQuitMessage(0);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
