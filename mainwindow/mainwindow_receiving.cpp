#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "log/logline.h"
#include "screenpreview.h"
#include "service/receivingservice.h"

#include <QTimer>

#include <chrono>

using remoteCommands::Command;

std::unique_ptr<ReceivingService> MainWindow::makeReceivingService()
{
    ReceivingService::Callbacks callbacks;
    callbacks.started = [this] { emit receiverStarted(); };
    callbacks.stopped = [this] { emit receiverStopped(); };
    callbacks.taken = [this](std::string_view text) {
        emit bufferReceived(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
    };
    callbacks.command = [this](Command command, std::optional<std::uint32_t> sender) {
        handleCommand(command, sender);
    };
    callbacks.stale = [this](int stale) {
        QMetaObject::invokeMethod(this, [stale] {
            logLine(QStringLiteral("Dropped %1 phone page taps that waited longer than the page "
                                   "does")
                        .arg(stale));
        });
    };
    callbacks.tapTaken = [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (screenPreview)
                    screenPreview->tapTaken();
            },
            Qt::QueuedConnection);
    };
    callbacks.paired = [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                logLine(QStringLiteral("Phone page paired"));
                redrawPhonePageAddress();
            },
            Qt::QueuedConnection);
    };
    return std::make_unique<ReceivingService>(std::move(callbacks));
}

void MainWindow::startProcessingThread()
{
    platform::SystemError error;
    switch (service->startProcessing(&error)) {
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
    const QString hostNameText = QString::fromStdString(service->hostName());
    logLine(QStringLiteral("Host name: ") + hostNameText);
    ui->theHostNameEdit->setText(hostNameText);
    updateAddress(true); // fits the rows to both texts
}

// The address follows the network: a connection that comes up after start-up, another address
// from DHCP, a route that moves to another interface. The window and the log follow it too.
void MainWindow::updateAddress(bool startingUp)
{
    const ReceivingService::AddressLookup lookup = service->lookUpAddress();
    if (!startingUp && !lookup.changed)
        return;
    const QString addressText = QString::fromStdString(service->address());
    ui->theHostIPAdressEdit->setText(addressText);
    fitRowsToText();
    if (!addressText.isEmpty())
        logLine(QStringLiteral("IP address: ") + addressText);
    else if (lookup.reason)
        logLine(QStringLiteral("IP address: none (%1)")
                    .arg(QString::fromStdString(lookup.reason.message())));
    else
        logLine(QStringLiteral("IP address: none"));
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
    service->flipReceiving();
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
    service->releaseTaken();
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
    if (const std::int64_t dropped = service->takeDropped())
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
