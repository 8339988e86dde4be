#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "log/logline.h"
#include "net/commandqueue.h"
#include "net/socketendpoint.h"
#include "platform/hostlookup.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

using remoteCommands::Command;
using remoteCommands::DatagramBuffer;

void MainWindow::startProcessingThread()
{
    platform::SystemError error;
    switch (commands->start(&error)) {
    case CommandQueue::Start::Running:
        logLine(QStringLiteral("Processing thread started"));
        break;
    case CommandQueue::Start::EndedAtOnce:
        logLine(QStringLiteral("Processing thread ended at start"));
        break;
    case CommandQueue::Start::NotStarted:
        logLine(QStringLiteral("Processing thread could not be started: %1")
                    .arg(QString::fromStdString(error.message())));
        break;
    }
}

void MainWindow::showHostInfo()
{
    char address[SocketEndpoint::HostInfoBufferSize] = {};
    char hostName[SocketEndpoint::HostInfoBufferSize] = {};
    receiver->getHostInfo(address, hostName);
    const QString hostNameText = QString::fromUtf8(hostName); // zero-terminated by getHostInfo
    logLine(QStringLiteral("Host name: ") + hostNameText);
    ui->theHostNameEdit->setText(hostNameText);
    updateAddress(true); // fits the rows to both texts
}

// The address follows the network: a connection that comes up after start-up, another address
// from DHCP, a route that moves to another interface. The window and the log follow it too.
void MainWindow::updateAddress(bool startingUp)
{
    std::string address;
    platform::SystemError reason;
    platform::broadcastSourceAddress(remoteCommands::BeaconPort, &address, &reason);
    const QString addressText = QString::fromStdString(address);
    if (!startingUp && addressText == ipAddress)
        return;
    ipAddress = addressText;
    ui->theHostIPAdressEdit->setText(addressText);
    fitRowsToText();
    if (!addressText.isEmpty())
        logLine(QStringLiteral("IP address: ") + addressText);
    else if (reason)
        logLine(
            QStringLiteral("IP address: none (%1)").arg(QString::fromStdString(reason.message())));
    else
        logLine(QStringLiteral("IP address: none"));
}

void MainWindow::enqueueDatagram(const DatagramBuffer &buffer, std::optional<std::uint32_t> sender,
                                 std::chrono::steady_clock::time_point pressBy, bool fromPage)
{
    // A flood is dropped here, as a full socket buffer would drop it, instead of piling up
    // queue entries and queued signals without end.
    if (!unloggedDatagrams.tryAcquire())
        return;
    commands->push({buffer, sender, pressBy, fromPage});
    const std::string_view text = remoteCommands::commandText(buffer);
    emit bufferReceived(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
}

// Runs on the processing thread for each command taken off the queue.
void MainWindow::handleCommand(Command command, std::optional<std::uint32_t> sender)
{
    emitCommand(command);
    noteCommand(command, sender);
}

// Each command reaches its key slot through a signal of its own, queued to the GUI thread.
void MainWindow::emitCommand(Command command)
{
    static constexpr struct
    {
        Command command;
        void (MainWindow::*signal)();
    } CommandSignals[] = {
        {Command::Left, &MainWindow::signalSendVKLeft},
        {Command::Right, &MainWindow::signalSendVKRight},
        {Command::PrevTrack, &MainWindow::signalSendVKPrevTrack},
        {Command::NextTrack, &MainWindow::signalSendVKNextTrack},
    };
    for (const auto &entry : CommandSignals) {
        if (entry.command == command) {
            (this->*entry.signal)(); // emits it
            return;
        }
    }
    // The phone page's own keys: queued to the GUI thread behind the signals emitted before,
    // so every key is pressed in the order it came.
    if (command != Command::None)
        QMetaObject::invokeMethod(
            this, [this, command] { pressKey(command); }, Qt::QueuedConnection);
}

// Each call flips receiving, whatever the argument says. Kept so on purpose, for compatibility
// (docs/compatibility.md).
void MainWindow::onOnOffCheckBoxToggled(bool)
{
    if (receiverOn) {
        // Not under the lock: stopping waits for the receive thread, which takes it.
        receiver->stopReceiving([this] { emit receiverStopped(); });
        commands->clear();
        receiverOn = false;
    } else {
        commands->clear();
        receiver->startReceiving([this] { emit receiverStarted(); },
                                 [this](DatagramBuffer buffer, int, std::uint32_t sender) {
                                     enqueueDatagram(buffer, sender);
                                 });
        receiverOn = true;
    }
}

void MainWindow::slotReceiverStarted()
{
    logLine(QStringLiteral("Service started"));
}

void MainWindow::slotReceiverStopped()
{
    logLine(QStringLiteral("Service stopped"));
}

void MainWindow::slotBufferReceived(QString text)
{
    unloggedDatagrams.release();
    if (!datagramLines.tryTake(TokenBucket::Clock::now())) {
        scheduleUnloggedSummary();
        return;
    }
    logUnloggedDatagrams();
    logLine(text);
}

void MainWindow::logUnloggedDatagrams()
{
    if (const std::int64_t heldBack = datagramLines.takeHeldBack())
        logLine(QStringLiteral("%1 datagram lines not logged").arg(heldBack));
    if (const std::int64_t dropped = unloggedDatagrams.takeDropped())
        logLine(QStringLiteral("Dropped %1 datagrams that came faster than they could be handled")
                    .arg(dropped));
}

// The summary goes out before the next datagram line, or on its own once a line could be
// written again, should no datagram come by then.
void MainWindow::scheduleUnloggedSummary()
{
    if (unloggedSummaryScheduled)
        return;
    unloggedSummaryScheduled = true;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
        datagramLines.untilNext(TokenBucket::Clock::now()));
    QTimer::singleShot(wait + std::chrono::milliseconds(1), this, [this] {
        unloggedSummaryScheduled = false;
        logUnloggedDatagrams();
    });
}

void MainWindow::enqueueCommandText(std::string_view text,
                                    std::chrono::steady_clock::time_point pressBy)
{
    DatagramBuffer buffer{};
    std::copy_n(text.data(), std::min(text.size(), buffer.size()), buffer.data());
    enqueueDatagram(buffer, std::nullopt, pressBy, true);
}
