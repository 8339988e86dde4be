#include "app/singleinstanceguard.h"
#include "win_handle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr const char *MutexName = "Global\\VezoruRovorirReceiver";

bool markExists()
{
    UniqueHandle opened(OpenMutexA(SYNCHRONIZE, FALSE, MutexName));
    return opened != nullptr;
}

// Runs the probe beside this executable: a separate process making its own guard. Returns its
// exit code, or -1 when it could not be run.
int runProbe()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH)
        return -1;
    std::wstring command(path, length);
    command.erase(command.find_last_of(L"\\/") + 1);
    for (const char *c = TAMBLEX_GUARD_PROBE; *c; ++c)
        command += static_cast<wchar_t>(*c);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(command.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return -1;
    UniqueHandle processHandle(process.hProcess);
    UniqueHandle threadHandle(process.hThread);
    DWORD code = 0;
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process.hProcess, &code))
        return -1;
    return static_cast<int>(code);
}

TEST(SingleInstanceGuardTest, SecondGuardIsRefusedWhileTheFirstLives)
{
    ASSERT_FALSE(markExists()) << "a receiver is already running on this machine";
    auto first = std::make_unique<SingleInstanceGuard>();
    EXPECT_TRUE(first->isFirstInstance);
    EXPECT_TRUE(markExists());
    {
        SingleInstanceGuard second;
        EXPECT_FALSE(second.isFirstInstance);
    }
    // Closing the second guard's handle leaves the first one's mark in place.
    EXPECT_TRUE(markExists());
    SingleInstanceGuard third;
    EXPECT_FALSE(third.isFirstInstance);
}

TEST(SingleInstanceGuardTest, MarkGoesWithTheLastGuardAndTheNextOneIsFirst)
{
    {
        SingleInstanceGuard first;
        ASSERT_TRUE(first.isFirstInstance);
    }
    EXPECT_FALSE(markExists());
    SingleInstanceGuard next;
    EXPECT_TRUE(next.isFirstInstance);
}

// An instance in another user's session (fast user switching, Remote Desktop) holds a mark this
// user may not open: creating it then fails with ERROR_ACCESS_DENIED. It runs all the same.
TEST(SingleInstanceGuardTest, AMarkThisUserMayNotOpenCountsAsAnotherInstance)
{
    ASSERT_FALSE(markExists()) << "a receiver is already running on this machine";
    // An empty DACL grants nothing to anyone; the owner keeps only reading and changing it.
    SECURITY_DESCRIPTOR descriptor;
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    ACL acl;
    ASSERT_TRUE(InitializeAcl(&acl, sizeof acl, ACL_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, &acl, FALSE));
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
    UniqueHandle othersMark(CreateMutexA(&attributes, FALSE, MutexName));
    ASSERT_NE(othersMark, nullptr);

    UniqueHandle opened(CreateMutexA(nullptr, FALSE, MutexName));
    const DWORD error = GetLastError();
    if (opened)
        GTEST_SKIP() << "the mark was opened despite its security descriptor (error " << error
                     << "): this system does not enforce object security";
    ASSERT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));

    SingleInstanceGuard guard;
    EXPECT_FALSE(guard.isFirstInstance);
    EXPECT_EQ(guard.refusalExitCode, SingleInstanceGuard::AnotherInstanceRuns);
    EXPECT_EQ(runProbe(), 1);
}

TEST(SingleInstanceGuardTest, AnotherProcessIsRefusedOnlyWhileAGuardLives)
{
    {
        SingleInstanceGuard running;
        ASSERT_TRUE(running.isFirstInstance);
        EXPECT_EQ(runProbe(), 1);
    }
    EXPECT_EQ(runProbe(), 0);
}

} // namespace
