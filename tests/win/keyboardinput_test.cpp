// Key injection seen from a low-level keyboard hook: the hook gets every injected event before
// any window does, so no window or display is needed.
#include "platform/keyboardinput.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct HookedKey
{
    DWORD virtualKey;
    bool up;
    DWORD flags;
};

// Installs a WH_KEYBOARD_LL hook on a thread of its own, which runs the message loop that the
// hook's calls arrive through, and records what the hook sees.
class KeyboardHook
{
public:
    KeyboardHook()
    {
        thread = std::thread([this] { run(); });
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return ready; });
    }

    ~KeyboardHook()
    {
        PostThreadMessageW(threadId, WM_QUIT, 0, 0);
        thread.join();
    }

    bool installed() const { return hook != nullptr; }

    // The first `count` keys the hook has seen, or fewer if they do not come within a deadline
    // far beyond any normal delivery time.
    std::vector<HookedKey> waitForKeys(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return keys.size() >= count; });
        return keys;
    }

private:
    void run()
    {
        MSG message;
        // Gives the thread its message queue before anyone posts WM_QUIT to it.
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
        current = this;
        hook = SetWindowsHookExW(WH_KEYBOARD_LL, hookProc, GetModuleHandleW(nullptr), 0);
        {
            std::lock_guard<std::mutex> lock(mutex);
            threadId = GetCurrentThreadId();
            ready = true;
        }
        changed.notify_all();
        while (hook && GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (hook)
            UnhookWindowsHookEx(hook);
        current = nullptr;
    }

    static LRESULT CALLBACK hookProc(int code, WPARAM message, LPARAM data)
    {
        if (code == HC_ACTION && current) {
            const auto *key = reinterpret_cast<const KBDLLHOOKSTRUCT *>(data);
            const bool up = message == WM_KEYUP || message == WM_SYSKEYUP;
            {
                std::lock_guard<std::mutex> lock(current->mutex);
                current->keys.push_back({key->vkCode, up, key->flags});
            }
            current->changed.notify_all();
        }
        return CallNextHookEx(nullptr, code, message, data);
    }

    static KeyboardHook *current; // a hook procedure has no context parameter

    std::thread thread;
    DWORD threadId = 0;
    HHOOK hook = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    bool ready = false;
    std::vector<HookedKey> keys;
};

KeyboardHook *KeyboardHook::current = nullptr;

// The key state follows the hook by a little; a key that stays down never comes up at all.
bool comesUp(int virtualKey)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (GetAsyncKeyState(virtualKey) & 0x8000) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

void press(std::uint16_t virtualKey)
{
    EXPECT_EQ(platform::sendKeyboardInput({virtualKey, false}), 1u) << "key down " << virtualKey;
    EXPECT_EQ(platform::sendKeyboardInput({virtualKey, true}), 1u) << "key up " << virtualKey;
}

class KeyboardInputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::initKeyboardInput());
        ASSERT_TRUE(hook.installed()) << "SetWindowsHookExW failed";
    }

    KeyboardHook hook;
};

TEST_F(KeyboardInputTest, EachKeyGoesDownThenUpWithItsOwnCodeAndNoExtendedFlag)
{
    const std::uint16_t keys[] = {platform::VirtualKeyLeft, platform::VirtualKeyRight,
                                  platform::VirtualKeyMediaPrevTrack,
                                  platform::VirtualKeyMediaNextTrack};
    const DWORD expectedCodes[] = {0x25, 0x27, 0xB1, 0xB0};
    for (const std::uint16_t key : keys)
        press(key);

    const std::vector<HookedKey> seen = hook.waitForKeys(8);
    ASSERT_EQ(seen.size(), 8u);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "event " << i);
        EXPECT_EQ(seen[i].virtualKey, expectedCodes[i / 2]);
        EXPECT_EQ(seen[i].up, i % 2 == 1);
        EXPECT_EQ(seen[i].flags & LLKHF_EXTENDED, 0u);
        EXPECT_NE(seen[i].flags & LLKHF_INJECTED, 0u);
    }
}

TEST_F(KeyboardInputTest, BurstOfPressesStaysInOrderAndLeavesNoKeyDown)
{
    for (int i = 0; i < 5; ++i)
        press(platform::VirtualKeyRight);
    press(platform::VirtualKeyLeft);

    const std::vector<HookedKey> seen = hook.waitForKeys(12);
    ASSERT_EQ(seen.size(), 12u);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].virtualKey, i < 10 ? 0x27u : 0x25u) << "event " << i;
        EXPECT_EQ(seen[i].up, i % 2 == 1) << "event " << i;
    }
    EXPECT_TRUE(comesUp(VK_RIGHT));
    EXPECT_TRUE(comesUp(VK_LEFT));
}

} // namespace
