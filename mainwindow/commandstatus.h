#pragma once

#include "net/protocol.h"

#include <QObject>
#include <QString>
#include <QTime>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

QT_BEGIN_NAMESPACE
class QTimer;
QT_END_NAMESPACE

// What the window and the tray entry say about the commands taken in, so that a person can see
// whether anything arrives, and from where. However fast commands come, the text changes at most
// once per interval: a change after a quiet spell shows at once, later ones at the interval's
// end, the latest one winning.
class CommandStatus : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds DefaultInterval{250};

    explicit CommandStatus(QObject *parent = nullptr,
                           std::chrono::milliseconds interval = DefaultInterval);

    // A command taken in at `time`; `sender` is the IPv4 address (host byte order) of the
    // datagram that carried it, none for a tap on the phone page.
    void record(remoteCommands::Command command, std::optional<std::uint32_t> sender, QTime time);
    // The same from any thread: records on the status's own thread. However many come before
    // that thread gets to them, one event is queued and the last of them is recorded.
    void post(remoteCommands::Command command, std::optional<std::uint32_t> sender, QTime time);
    // Nothing can be received at all, for `reason`; shown at once and for good.
    void setNotReceiving(const QString &reason);

    // The text as one line, for the tray entry's tooltip...
    QString line() const;
    // ... and in short lines, for the window's narrow column.
    QString lines() const;

signals:
    void changed();

private:
    struct Entry
    {
        remoteCommands::Command command = remoteCommands::Command::None;
        std::optional<std::uint32_t> sender;
        QTime time;
    };

    void publish();
    QString text(const QString &beforeSender, const QString &beforeTime) const;

    QTimer *const timer;
    Entry latest;
    Entry shown;
    bool held = false; // a change came while the interval ran
    QString notReceiving;

    std::mutex postedLock;
    Entry posted;             // under postedLock
    bool postPending = false; // likewise
};
