#include "singleinstanceguard.h"

#include "platform/systemerror.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <list>
#include <pwd.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
    return std::string(call) + ": " + platform::SystemError(error).message();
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

// The path of the executable a process runs, from /proc/<process>/exe; `replaced` tells whether
// that file was deleted or replaced (rebuilt, upgraded) while the process runs. Empty when it
// cannot be read.
std::string executablePath(const std::string &process, bool &replaced)
{
    char target[4096];
    const ssize_t length = ::readlink(("/proc/" + process + "/exe").c_str(), target, sizeof target);
    replaced = false;
    if (length <= 0 || std::size_t(length) >= sizeof target)
        return {};
    std::string path(target, std::size_t(length));
    constexpr char deleted[] = " (deleted)";
    constexpr std::size_t deletedLength = sizeof deleted - 1;
    if (path.size() > deletedLength &&
        path.compare(path.size() - deletedLength, deletedLength, deleted) == 0) {
        path.resize(path.size() - deletedLength);
        replaced = true;
    }
    return path;
}

// The kernel's short name of a process: the file name it was started from (not its argv[0]),
// cut to 15 bytes.
std::string commandName(const std::string &process)
{
    std::string name = readSmallFile("/proc/" + process + "/comm");
    if (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

// Whether a process runs this very program. Its executable, where it can be examined (a process
// of the same user, or any for root), must be the same file as ours, or the file our own path
// held before it was replaced; a name, which any program can take through argv[0], never
// counts. A process of another user keeps its executable to itself, so there the kernel's name
// of it has to do, which comes from the file it was started from.
bool runsThisProgram(pid_t pid)
{
    if (pid <= 0)
        return false;
    const std::string process = std::to_string(pid);
    struct stat theirs
    {
    };
    struct stat ours
    {
    };
    if (::stat(("/proc/" + process + "/exe").c_str(), &theirs) == 0) {
        if (::stat("/proc/self/exe", &ours) == 0 && theirs.st_dev == ours.st_dev &&
            theirs.st_ino == ours.st_ino)
            return true;
        bool theirsReplaced = false;
        bool oursReplaced = false;
        const std::string theirPath = executablePath(process, theirsReplaced);
        return theirsReplaced && !theirPath.empty() &&
               theirPath == executablePath("self", oursReplaced);
    }
    const std::string name = commandName(process);
    return !name.empty() && name == commandName("self");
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

// Connects `probe` to the socket holding the name and reads who made it listen.
Probe probeHolder(const MarkAddress &mark, Descriptor &probe, ucred &holder, std::string &error)
{
    probe.reset(openMarkSocket());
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

// What a refused start sends the running instance of its own user: bring the window forward.
constexpr char ShowRequest[] = "show\n";
constexpr std::size_t ShowRequestLength = sizeof ShowRequest - 1;

void askToShow(const Descriptor &connection)
{
    // Into the socket's buffer, which the instance reads once it gets to it.
    if (::send(connection.get(), ShowRequest, ShowRequestLength, MSG_NOSIGNAL) < 0) {
        // It has just gone: there is nothing to bring forward.
    }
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

        Descriptor probe(-1);
        ucred holder{};
        switch (probeHolder(mark, probe, holder, error)) {
        case Probe::Answered:
            if (runsThisProgram(holder.pid)) {
                if (holder.uid == ::geteuid())
                    askToShow(probe);
                return {SingleInstanceGuard::AnotherInstanceRuns,
                        "another instance is already running (" + describeHolder(holder) + ")"};
            }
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

// A connection from a start of this program by the same user, until its request is in.
struct WaitingConnection
{
    explicit WaitingConnection(int fd) : socket(fd) {}

    Descriptor socket;
    std::string received;
};

// Connections that have not sent their request yet; the oldest goes when more come.
constexpr std::size_t MaxWaitingConnections = 8;
constexpr int MaxAcceptsPerTurn = 64;

} // namespace

// Whatever connects to the marking socket is accepted and closed, so that nothing piles up in
// its backlog: the starts that are refused each connect once, and anyone may connect. Only a
// connection from the same user is read, for the one request there is.
struct SingleInstanceGuard::Native
{
    explicit Native(int socket) : socket(socket), poller(::epoll_create1(EPOLL_CLOEXEC))
    {
        watch(this->socket.get());
    }

    void watch(int fd) const
    {
        if (poller.get() < 0)
            return;
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        ::epoll_ctl(poller.get(), EPOLL_CTL_ADD, fd, &event);
    }

    void acceptWaiting()
    {
        // A bounded turn: whoever keeps connecting cannot hold the GUI thread here, and what is
        // left is still ready for the next one.
        for (int turn = 0; turn < MaxAcceptsPerTurn; ++turn) {
            const int fd = ::accept4(socket.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                return; // nothing more waiting, or out of descriptors until the next turn
            }
            Descriptor connection(fd);
            ucred peer{};
            socklen_t length = sizeof peer;
            if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
                peer.uid != ::geteuid())
                continue;
            if (waiting.size() >= MaxWaitingConnections)
                waiting.pop_front();
            waiting.emplace_back(connection.release());
            watch(fd);
        }
    }

    // Reads what the waiting connection on `fd` sent; true when it asked to be shown.
    bool readRequest(int fd)
    {
        for (auto it = waiting.begin(); it != waiting.end(); ++it) {
            if (it->socket.get() != fd)
                continue;
            char buffer[ShowRequestLength];
            const ssize_t length = ::recv(fd, buffer, sizeof buffer, 0);
            if (length < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                return false;
            if (length > 0)
                it->received.append(buffer, std::size_t(length));
            const std::string &received = it->received;
            const bool complete = received.size() >= ShowRequestLength;
            const bool asked = complete && received.compare(0, ShowRequestLength, ShowRequest) == 0;
            const bool fits =
                std::string(ShowRequest, ShowRequestLength).compare(0, received.size(), received) ==
                0;
            if (length <= 0 || complete || !fits)
                waiting.erase(it);
            return asked;
        }
        return false;
    }

    const Descriptor socket;
    const Descriptor poller; // the socket and the connections waiting
    std::list<WaitingConnection> waiting;
    std::function<void()> showRequestHandler;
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

void SingleInstanceGuard::setShowRequestHandler(std::function<void()> handler)
{
    if (native)
        native->showRequestHandler = std::move(handler);
}

int SingleInstanceGuard::requestDescriptor() const
{
    return native ? native->poller.get() : -1;
}

void SingleInstanceGuard::serviceRequests()
{
    if (!native || native->poller.get() < 0)
        return;
    epoll_event events[MaxWaitingConnections + 1];
    const int count =
        ::epoll_wait(native->poller.get(), events, int(sizeof events / sizeof events[0]), 0);
    bool asked = false;
    for (int i = 0; i < count; ++i) {
        if (events[i].data.fd == native->socket.get())
            native->acceptWaiting();
        else
            asked = native->readRequest(events[i].data.fd) || asked;
    }
    if (asked && native->showRequestHandler)
        native->showRequestHandler();
}
