/* Looks at the program's windows from outside, as Windows itself does at the end of a session
 * and as a person sees the screen.
 *
 * Usage:
 *   windowprobe end-session logoff|closeapp
 *       Sends every top-level window of the program's process (shown or hidden)
 *       WM_QUERYENDSESSION, then WM_ENDSESSION, with ENDSESSION_LOGOFF (signing out) or
 *       ENDSESSION_CLOSEAPP (the Restart Manager, as an installer uses it), waits for the process
 *       to end and prints one line each:
 *         query ANSWER|no-answer     the answer of the window that answered last, or none in 20 s
 *         new-windows N              windows of the process that became visible meanwhile
 *         exit CODE|running          the process's exit code, or still running after 30 s
 *         mark gone|held             whether the single-instance mutex is still there
 *   windowprobe foreground
 *       Prints "foreground TITLE" for the active window, and "main-window shown|hidden".
 * The program is found by its main window's title; with no such window it prints "no-program". */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>
#include <string.h>

#define MAX_WINDOWS 64
#define ANSWER_TIMEOUT_MS 20000
#define EXIT_TIMEOUT_MS 30000

static const wchar_t program_title[] = L"Tamblex Slideshow Controller";

struct windows
{
    DWORD process;
    int count;
    HWND list[MAX_WINDOWS];
    int visible_only;
};

static BOOL CALLBACK collect(HWND window, LPARAM context)
{
    struct windows *windows = (struct windows *)context;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == windows->process && windows->count < MAX_WINDOWS &&
        (!windows->visible_only || IsWindowVisible(window)))
        windows->list[windows->count++] = window;
    return TRUE;
}

static void find_windows(struct windows *windows, DWORD process, int visible_only)
{
    windows->process = process;
    windows->count = 0;
    windows->visible_only = visible_only;
    EnumWindows(collect, (LPARAM)windows);
}

static int contains(const struct windows *windows, HWND window)
{
    for (int i = 0; i < windows->count; ++i)
        if (windows->list[i] == window)
            return 1;
    return 0;
}

/* The main window: the largest of the program's windows with its title that no other window
 * owns. Its menus carry the same title (the application's), and so does the notice, a dialog
 * the main window owns. */
static HWND main_window(void)
{
    HWND window = NULL;
    HWND largest = NULL;
    long largest_area = -1;
    while ((window = FindWindowExW(NULL, window, NULL, program_title))) {
        RECT rect;
        if (GetWindow(window, GW_OWNER) || !GetWindowRect(window, &rect))
            continue;
        const long area = (long)(rect.right - rect.left) * (rect.bottom - rect.top);
        if (area > largest_area) {
            largest = window;
            largest_area = area;
        }
    }
    return largest;
}

static int end_session(LPARAM reason)
{
    HWND main = main_window();
    if (!main) {
        puts("no-program");
        return 1;
    }
    DWORD process_id = 0;
    GetWindowThreadProcessId(main, &process_id);
    HANDLE process =
        OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);

    struct windows all, visible_before, visible_after;
    find_windows(&all, process_id, 0);
    find_windows(&visible_before, process_id, 1);

    /* As Windows does: every window is asked, and the session ends only if none refuses. */
    int answered = 1;
    LRESULT answer = TRUE;
    for (int i = 0; i < all.count; ++i) {
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(all.list[i], WM_QUERYENDSESSION, 0, reason, SMTO_NORMAL,
                                 ANSWER_TIMEOUT_MS, &result)) {
            if (GetLastError() == ERROR_TIMEOUT)
                answered = 0;
            continue;
        }
        if (!result)
            answer = FALSE;
    }
    if (answered)
        printf("query %d\n", (int)answer);
    else
        puts("query no-answer");

    find_windows(&visible_after, process_id, 1);
    int appeared = 0;
    for (int i = 0; i < visible_after.count; ++i)
        if (!contains(&visible_before, visible_after.list[i]))
            ++appeared;
    printf("new-windows %d\n", appeared);
    fflush(stdout);

    for (int i = 0; i < all.count; ++i) {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(all.list[i], WM_ENDSESSION, TRUE, reason, SMTO_NORMAL,
                            ANSWER_TIMEOUT_MS, &result);
    }

    DWORD code = 0;
    if (process && WaitForSingleObject(process, EXIT_TIMEOUT_MS) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(process, &code))
        printf("exit %lu\n", code);
    else
        puts("exit running");
    HANDLE mark = OpenMutexA(SYNCHRONIZE, FALSE, "Global\\VezoruRovorirReceiver");
    puts(mark ? "mark held" : "mark gone");
    if (mark)
        CloseHandle(mark);
    if (process)
        CloseHandle(process);
    return 0;
}

static int foreground(void)
{
    wchar_t title[256] = L"";
    HWND active = GetForegroundWindow();
    if (active)
        GetWindowTextW(active, title, 256);
    char utf8[1024];
    WideCharToMultiByte(CP_UTF8, 0, title, -1, utf8, sizeof utf8, NULL, NULL);
    printf("foreground %s\n", utf8);
    HWND main = main_window();
    if (!main) {
        puts("no-program");
        return 1;
    }
    printf("main-window %s\n", IsWindowVisible(main) ? "shown" : "hidden");
    printf("main-window-active %s\n", active == main ? "yes" : "no");
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 3 && strcmp(argv[1], "end-session") == 0) {
        if (strcmp(argv[2], "logoff") == 0)
            return end_session(ENDSESSION_LOGOFF);
        if (strcmp(argv[2], "closeapp") == 0)
            return end_session(ENDSESSION_CLOSEAPP);
    }
    if (argc == 2 && strcmp(argv[1], "foreground") == 0)
        return foreground();
    fprintf(stderr, "usage: windowprobe end-session logoff|closeapp | windowprobe foreground\n");
    return 2;
}
