/* A Win32 window that takes the keyboard focus and records every key message it receives, so
 * the tests under Wine can see which keys the program injected and in what order.
 *
 * Usage: keywindow OUTPUT_FILE
 * Output, one flushed line each:
 *   ready                 the window is shown and holds the focus
 *   down|up 0xVK          WM_KEYDOWN / WM_KEYUP (and their WM_SYS* forms) with the virtual-key code
 *   focus-lost            the focus went elsewhere (the tests should notice)
 * It ends when its window is closed. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>

static FILE *output;
static int focused;

static void report(const char *line)
{
    fputs(line, output);
    fputc('\n', output);
    fflush(output);
}

static void report_key(const char *kind, WPARAM key)
{
    char line[32];
    snprintf(line, sizeof line, "%s 0x%02x", kind, (unsigned)key);
    report(line);
}

static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        report_key("down", wparam);
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        report_key("up", wparam);
        return 0;
    case WM_SETFOCUS:
        if (!focused)
            report("ready");
        focused = 1;
        return 0;
    case WM_KILLFOCUS:
        if (focused)
            report("focus-lost");
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: keywindow OUTPUT_FILE\n");
        return 2;
    }
    output = fopen(argv[1], "w");
    if (!output) {
        fprintf(stderr, "keywindow: cannot write %s\n", argv[1]);
        return 1;
    }

    WNDCLASSW window_class = {0};
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = GetModuleHandleW(NULL);
    window_class.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    window_class.lpszClassName = L"TamblexKeyWindow";
    RegisterClassW(&window_class);
    HWND window =
        CreateWindowExW(0, window_class.lpszClassName, L"Tamblex key window", WS_OVERLAPPEDWINDOW,
                        20, 20, 240, 120, NULL, NULL, window_class.hInstance, NULL);
    if (!window) {
        fprintf(stderr, "keywindow: CreateWindowEx failed (%lu)\n", GetLastError());
        return 1;
    }
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    SetFocus(window);

    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    fclose(output);
    return 0;
}
