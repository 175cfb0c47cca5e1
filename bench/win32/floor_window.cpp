// The floor for the Windows start-up benchmark: bare Win32 windows with the program's make-up and
// no file at all. The main window has the same size, menu bar and labels, the add-verse window
// (made hidden at start-up, as the program makes it) the same box and buttons; the program file
// carries the same resources and manifest. It ends once the main window is on screen and painted,
// leaving its windows to the system, as orlinde_startup does: the program cannot start much faster
// than this.

#include <windows.h>

namespace {

constexpr COLORREF background = RGB(255, 192, 128);
constexpr DWORD windowstyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_CTLCOLORSTATIC) {
        SetBkColor(reinterpret_cast<HDC>(wparam), background);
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

HWND createwindow(const wchar_t* caption, int width, int height, HMENU menu)
{
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, windowstyle, menu != nullptr, 0);
    return CreateWindowExW(0, L"Floor", caption, windowstyle, CW_USEDEFAULT, CW_USEDEFAULT,
                           frame.right - frame.left, frame.bottom - frame.top, nullptr, menu,
                           GetModuleHandleW(nullptr), nullptr);
}

HWND createcontrol(HWND parent, const wchar_t* kind, const wchar_t* text, DWORD style, int left,
                   int top, int width, int height, HFONT font, DWORD exstyle = 0)
{
    const HWND control =
        CreateWindowExW(exstyle, kind, text, WS_CHILD | WS_VISIBLE | style, left, top, width,
                        height, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    WNDCLASSEXW windowclass{};
    windowclass.cbSize = sizeof windowclass;
    windowclass.lpfnWndProc = procedure;
    windowclass.hInstance = instance;
    windowclass.hIcon = LoadIconW(instance, L"IDI_ICON1");
    windowclass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowclass.hbrBackground = CreateSolidBrush(background);
    windowclass.lpszClassName = L"Floor";
    RegisterClassExW(&windowclass);

    const HMENU file = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, 1, L"&Add Verse");
    AppendMenuW(file, MF_STRING, 2, L"&Edit Verses");
    const HMENU menubar = CreateMenu();
    AppendMenuW(menubar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
    AppendMenuW(menubar, MF_STRING, 3, L"&quit");

    const HFONT heading = labelfont(-30, true);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    const HFONT controls = CreateFontIndirectW(&metrics.lfMessageFont);

    const HWND add = createwindow(L"Add Verse", 603, 132, nullptr);
    createcontrol(add, L"STATIC", L"Orlinde", SS_CENTER, 80, 0, 353, 41, heading);
    createcontrol(add, L"EDIT", L"", WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_WANTRETURN, 16, 40,
                  497, 33, controls, WS_EX_CLIENTEDGE);
    createcontrol(add, L"BUTTON", L"Add", WS_TABSTOP, 520, 40, 65, 33, controls);
    createcontrol(add, L"BUTTON", L"Done", WS_TABSTOP, 464, 80, 121, 33, controls);

    const HWND window = createwindow(L"Orlinde", 671, 217, menubar);
    createcontrol(window, L"STATIC", L"Orlinde", SS_CENTER, 152, 8, 345, 49, heading);
    createcontrol(window, L"STATIC", L"1 Thessalonians 5:17  Pray without ceasing.", SS_CENTER, 40,
                  48, 569, 497, labelfont(-18, false));

    ShowWindow(window, show);
    UpdateWindow(window);
    ExitProcess(0);
}
