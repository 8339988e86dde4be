#include "singleinstanceguard.h"

#include <windows.h>

namespace {

constexpr char MutexName[] = "Global\\VezoruRovorirReceiver";

// The running instance's window for requests: message-only, so it is never shown and gets no
// broadcasts. Window classes and message-only windows are looked up on the caller's own desktop,
// so only starts in the same session find it.
constexpr wchar_t RequestWindowClass[] = L"VezoruRovorirReceiverRequests";
constexpr UINT ShowRequestMessage = WM_APP + 1;

void askToShow()
{
    const HWND window = FindWindowExW(HWND_MESSAGE, nullptr, RequestWindowClass, nullptr);
    if (!window)
        return;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // A start the person made may take the foreground; it hands that on to the instance it asks,
    // which Windows would otherwise keep in the background.
    if (process)
        AllowSetForegroundWindow(process);
    PostMessageW(window, ShowRequestMessage, 0, 0);
}

} // namespace

// The mutex is never waited on or owned: that its name exists is the whole signal. The "Global"
// namespace makes instances in other log-on sessions count as well.
struct SingleInstanceGuard::Native
{
    explicit Native(HANDLE mutex) : mutex(mutex) {}
    ~Native()
    {
        if (window)
            DestroyWindow(window);
        if (mutex)
            CloseHandle(mutex);
    }
    Native(const Native &) = delete;
    Native &operator=(const Native &) = delete;

    void openRequestWindow()
    {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = windowProcedure;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = RequestWindowClass;
        RegisterClassExW(&windowClass);
        window = CreateWindowExW(0, RequestWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 instance, nullptr);
        if (window)
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }

    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message != ShowRequestMessage)
            return DefWindowProcW(window, message, wParam, lParam);
        const auto *native =
            reinterpret_cast<const Native *>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (native && native->showRequestHandler)
            native->showRequestHandler();
        return 0;
    }

    const HANDLE mutex; // null when it could not be made for any other reason than a holder
    HWND window = nullptr;
    std::function<void()> showRequestHandler;
};

SingleInstanceGuard::SingleInstanceGuard()
{
    const HANDLE mutex = CreateMutexA(nullptr, FALSE, MutexName);
    const DWORD error = GetLastError();
    native = std::make_unique<Native>(mutex);
    // A mutex this user may not open belongs to an instance of another user's session (or one
    // started with other rights): it runs all the same.
    const bool held = error == ERROR_ALREADY_EXISTS || (!mutex && error == ERROR_ACCESS_DENIED);
    isFirstInstance = !held;
    if (isFirstInstance) {
        native->openRequestWindow();
        return;
    }
    refusalExitCode = AnotherInstanceRuns;
    refusal = "Not starting: another instance is already running";
    if (!mutex)
        refusal += " (its mark is not open to this user)";
    askToShow();
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

void SingleInstanceGuard::setShowRequestHandler(std::function<void()> handler)
{
    if (native)
        native->showRequestHandler = std::move(handler);
}

int SingleInstanceGuard::requestDescriptor() const
{
    return -1;
}

void SingleInstanceGuard::serviceRequests() {}
