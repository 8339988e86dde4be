#include "singleinstanceguard.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// An abstract name (leading zero byte) lives in the network namespace rather than in a file
// system: nobody can plant a file, FIFO or symbolic link in its place, binding it never blocks,
// and the kernel drops it with the socket's last descriptor however the process ends. ss -xl
// shows it as "@VezoruRovorirReceiver".
constexpr char MarkName[] = "\0VezoruRovorirReceiver";
constexpr const char *MarkDisplayName = "@VezoruRovorirReceiver";

// A holder that has just bound the name but not yet listened, or has just gone, refuses a
// connection for a moment; a few short pauses tell that from a name held by a socket that never
// listens.
constexpr int Attempts = 5;
constexpr long PauseNanoseconds = 2'000'000;

class Descriptor
{
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return fd; }
    void reset(int replacement)
    {
        if (fd >= 0)
            ::close(fd);
        fd = replacement;
    }
    int release()
    {
        const int released = fd;
        fd = -1;
        return released;
    }

private:
    int fd;
};

int openMarkSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

struct MarkAddress
{
    sockaddr_un address{};
    socklen_t length = 0;

    MarkAddress()
    {
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, MarkName, sizeof MarkName - 1);
        length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + sizeof MarkName - 1);
    }
    const sockaddr *get() const { return reinterpret_cast<const sockaddr *>(&address); }
};

std::string systemError(const char *call, int error)
{
    return std::string(call) + ": " + std::strerror(error);
}

std::string readSmallFile(const std::string &path)
{
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (file.get() < 0)
        return {};
    char buffer[512];
    const ssize_t length = ::read(file.get(), buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, std::size_t(length)) : std::string();
}

std::string baseName(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file name of the executable a process runs, from /proc/<process>/exe, or where only the
// owner (or root) may read that, from the first word of its command line. Empty when neither can
// be read.
std::string executableName(const std::string &process)
{
    char target[4096];
    const ssize_t length = ::readlink(("/proc/" + process + "/exe").c_str(), target, sizeof target);
    if (length > 0 && std::size_t(length) < sizeof target) {
        std::string path(target, std::size_t(length));
        // A program whose file was replaced (rebuilt, upgraded) while it runs.
        constexpr char deleted[] = " (deleted)";
        constexpr std::size_t deletedLength = sizeof deleted - 1;
        if (path.size() > deletedLength &&
            path.compare(path.size() - deletedLength, deletedLength, deleted) == 0)
            path.resize(path.size() - deletedLength);
        return baseName(path);
    }
    const std::string commandLine = readSmallFile("/proc/" + process + "/cmdline");
    return baseName(commandLine.substr(0, commandLine.find('\0')));
}

// The kernel's short name of a process, cut to 15 bytes.
std::string commandName(const std::string &process)
{
    std::string name = readSmallFile("/proc/" + process + "/comm");
    if (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

bool runsThisProgram(pid_t pid, const std::string &ownName)
{
    if (pid <= 0 || ownName.empty())
        return false;
    const std::string process = std::to_string(pid);
    const std::string name = executableName(process);
    if (!name.empty())
        return name == ownName;
    const std::string shortName = commandName(process);
    return !shortName.empty() && shortName == ownName.substr(0, 15);
}

std::string userName(uid_t uid)
{
    passwd entry{};
    passwd *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && entry.pw_name)
        return entry.pw_name;
    return std::to_string(uid);
}

// "pid 1234, user alice", as far as the holder can be seen from here: a holder in another pid
// namespace shows as pid 0.
std::string describeHolder(const ucred &holder)
{
    const std::string pid = holder.pid > 0 ? std::to_string(holder.pid) : "unknown";
    return "pid " + pid + ", user " + userName(holder.uid);
}

enum class Probe { Answered, Refused, Failed };

// Connects to the socket holding the name and reads who made it listen.
Probe probeHolder(const MarkAddress &mark, ucred &holder, std::string &error)
{
    const Descriptor probe(openMarkSocket());
    if (probe.get() < 0) {
        error = systemError("socket", errno);
        return Probe::Failed;
    }
    // A listening Unix socket takes the connection at once; it never has to accept it.
    if (::connect(probe.get(), mark.get(), mark.length) != 0) {
        const int connectError = errno;
        error = systemError("connect", connectError);
        return connectError == ECONNREFUSED ? Probe::Refused : Probe::Failed;
    }
    socklen_t length = sizeof holder;
    if (::getsockopt(probe.get(), SOL_SOCKET, SO_PEERCRED, &holder, &length) != 0) {
        error = systemError("SO_PEERCRED", errno);
        return Probe::Failed;
    }
    return Probe::Answered;
}

void waitBriefly()
{
    timespec interval{0, PauseNanoseconds};
    while (::nanosleep(&interval, &interval) != 0 && errno == EINTR) {
    }
}

struct Refusal
{
    int exitCode = 0;
    std::string why;
};

Refusal markUnavailable(const std::string &why)
{
    return {SingleInstanceGuard::MarkUnavailable,
            std::string("the single-instance socket ") + MarkDisplayName + " " + why};
}

// Binds the name and listens on it; on success `held` is the socket and the refusal is empty.
Refusal takeMark(Descriptor &held)
{
    const MarkAddress mark;
    std::string error;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        if (attempt > 0)
            waitBriefly();
        Descriptor candidate(openMarkSocket());
        if (candidate.get() < 0)
            return markUnavailable("cannot be made (" + systemError("socket", errno) + ")");
        if (::bind(candidate.get(), mark.get(), mark.length) == 0) {
            if (::listen(candidate.get(), SOMAXCONN) != 0)
                return markUnavailable("cannot be made (" + systemError("listen", errno) + ")");
            held.reset(candidate.release());
            return {};
        }
        if (errno != EADDRINUSE)
            return markUnavailable("cannot be made (" + systemError("bind", errno) + ")");

        ucred holder{};
        switch (probeHolder(mark, holder, error)) {
        case Probe::Answered:
            if (runsThisProgram(holder.pid, executableName("self")))
                return {SingleInstanceGuard::AnotherInstanceRuns,
                        "another instance is already running (" + describeHolder(holder) + ")"};
            return markUnavailable("is held by another program, " +
                                   (holder.pid > 0 ? commandName(std::to_string(holder.pid))
                                                   : std::string("unknown")) +
                                   " (" + describeHolder(holder) + ")");
        case Probe::Refused:
            continue; // the holder may be starting up or just gone
        case Probe::Failed:
            return markUnavailable("is held but its holder cannot be asked who it is (" + error +
                                   ")");
        }
    }
    return markUnavailable("is held by a socket that does not answer (" + error + ")");
}

} // namespace

struct SingleInstanceGuard::Native
{
    explicit Native(int socket) : socket(socket) {}

    const Descriptor socket;
};

SingleInstanceGuard::SingleInstanceGuard()
{
    Descriptor held(-1);
    const Refusal outcome = takeMark(held);
    if (outcome.exitCode == 0) {
        native = std::make_unique<Native>(held.release());
        isFirstInstance = true;
        return;
    }
    refusalExitCode = outcome.exitCode;
    refusal = "Not starting: " + outcome.why;
}

SingleInstanceGuard::~SingleInstanceGuard() = default;
