/*
 * Keeps the text about the last command and throttles its changes with a single-shot timer. record
 * stores the newest entry and either publishes it at once or, while the timer runs, marks it held.
 * The timer's end publishes a held entry, which starts the timer again. post is the way in from
 * other threads: it stores the entry under a mutex and queues at most one call to record on the
 * object's thread. A non-empty not-receiving reason takes precedence over any command.
 */
#include "commandstatus.h"

#include <QTimer>

#include <utility>

using remoteCommands::Command;

namespace {

QString commandName(Command command)
{
    switch (command) {
    case Command::Left:
        return CommandStatus::tr("Previous");
    case Command::Right:
        return CommandStatus::tr("Next");
    case Command::PrevTrack:
        return CommandStatus::tr("Previous Track");
    case Command::NextTrack:
        return CommandStatus::tr("Next Track");
    case Command::StartSlideshow:
        return CommandStatus::tr("Start slideshow");
    case Command::BlackScreen:
        return CommandStatus::tr("Black screen");
    case Command::EndSlideshow:
        return CommandStatus::tr("End slideshow");
    case Command::None:
        break;
    }
    // Command::None, or any value outside the cases, gives an empty name.
    return {};
}

// The address is in host byte order, most significant byte first: 0xC0A80001 gives 192.168.0.1.
QString dottedAddress(std::uint32_t address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xff)
        .arg((address >> 8) & 0xff)
        .arg(address & 0xff);
}

} // namespace

CommandStatus::CommandStatus(QObject *parent, std::chrono::milliseconds interval)
    : QObject(parent), timer(new QTimer(this))
{
    timer->setSingleShot(true);
    timer->setInterval(static_cast<int>(interval.count()));
    // With 250 ms and commands at 0, 100 and 200 ms: the first shows at once, the others set held,
    // and at 250 the one from 200 shows and restarts the timer; with nothing more by 500, the
    // timer stops.
    connect(timer, &QTimer::timeout, this, [this] {
        if (!held)
            return;
        held = false;
        publish();
    });
}

void CommandStatus::record(Command command, std::optional<std::uint32_t> sender, QTime time)
{
    // latest is overwritten even while held, so the timer's end shows the newest entry.
    latest = {command, sender, time};
    if (timer->isActive()) {
        held = true;
        return;
    }
    publish();
}

void CommandStatus::post(Command command, std::optional<std::uint32_t> sender, QTime time)
{
    {
        std::lock_guard<std::mutex> lock(postedLock);
        posted = {command, sender, time};
        // exchange returns the old flag: when an event is already queued, it will read posted, so
        // overwriting is enough.
        if (std::exchange(postPending, true))
            return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            Entry entry;
            {
                std::lock_guard<std::mutex> lock(postedLock);
                entry = posted;
                // Cleared under the lock before recording, so a post from here on queues a new
                // event instead of being lost.
                postPending = false;
            }
            record(entry.command, entry.sender, entry.time);
        },
        Qt::QueuedConnection);
}

void CommandStatus::setNotReceiving(const QString &reason)
{
    notReceiving = reason;
    emit changed();
}

void CommandStatus::publish()
{
    shown = latest;
    timer->start();
    emit changed();
}

QString CommandStatus::line() const
{
    return text(QStringLiteral(", "), QStringLiteral(" "));
}

QString CommandStatus::lines() const
{
    return text(QStringLiteral("\n"), QStringLiteral("\n"));
}

QString CommandStatus::text(const QString &beforeSender, const QString &beforeTime) const
{
    if (!notReceiving.isEmpty())
        return notReceiving;
    if (shown.command == Command::None)
        return tr("No command received yet");
    const QString sender =
        shown.sender ? tr("from %1").arg(dottedAddress(*shown.sender)) : tr("from the phone page");
    return tr("Last command: %1").arg(commandName(shown.command)) + beforeSender + sender +
           beforeTime + tr("at %1").arg(shown.time.toString(QStringLiteral("HH:mm:ss")));
}
