#pragma once

#include "limits/tokenbucket.h"
#include "net/protocol.h"

#include <QMainWindow>
#include <QString>
#include <QSystemTrayIcon>

#include <cstdint>
#include <memory>
#include <optional>

QT_BEGIN_NAMESPACE
namespace Ui {
class MainWindow;
}
class QAction;
class ScreenPreview;
class QCloseEvent;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
QT_END_NAMESPACE

class CommandStatus;
class KeyOutput;
class ReceivingService;

// The program's one window. It owns the ReceivingService (the receiving endpoint with its command
// queue and processing thread, the discovery beacon, the phone page's server) and drives it, and
// everything a person sees or that needs Qt: the signals each command becomes, the key presses,
// the log lines, the beacon's timer and the tray entry.
// The window side lives in mainwindow.cpp, what the service tells it (and the signals and lines
// that follow) in mainwindow_receiving.cpp, the key presses in mainwindow_keys.cpp, the optional
// phone page in mainwindow_phonepage.cpp, what it says about the commands taken in in
// mainwindow_status.cpp, and its fitting to the display's scale and to long texts in
// mainwindow_scale.cpp.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Serves the phone page on TCP `port` and shows its address, with a QR code of it, below the
    // host name. Does nothing when the command port could not be opened.
    // With `preview`, the paired page also shows a small picture of the PC's screen (the tray
    // menu turns it on and off).
    void startPhonePage(std::uint16_t port, bool preview = false);

    // Where the key slots send their keys from now on (nowhere until this is called). The window
    // and the tray say when keys are off, and offer "Retry" when asking again can help.
    void useKeyOutput(KeyOutput *output);

signals:
    void receiverStarted();
    void receiverStopped();
    void bufferReceived(QString);
    void signalSendVKLeft();
    void signalSendVKRight();
    void signalSendVKPrevTrack();
    void signalSendVKNextTrack();

public slots:
    // Named after buttons the window does not have, for compatibility (docs/compatibility.md).
    void onSendVKRightButtonClicked();
    void onSendVKLeftButtonClicked();
    void onSendVKNextTrackButtonClicked();
    void onSendVKPrevTrackButtonClicked();
    // Flips receiving whatever `checked` says; kept so for compatibility (docs/compatibility.md).
    void onOnOffCheckBoxToggled(bool checked);
    void slotReceiverStarted();
    void slotReceiverStopped();
    void slotBufferReceived(QString);
    void onAboutActionTriggered();
    void onTrayIconActivated(QSystemTrayIcon::ActivationReason);
    void broadcastMessage();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createConnections();
    // The receiving service, with what it tells the window: each callback on the thread the
    // service names for it.
    std::unique_ptr<ReceivingService> makeReceivingService();
    void startProcessingThread();
    void showHostInfo();
    // Looks up the address beacons leave from; shows and logs it when it changed (always when
    // starting up). Empty while there is no network to announce on.
    void updateAddress(bool startingUp);
    void handleCommand(remoteCommands::Command command, std::optional<std::uint32_t> sender);
    void emitCommand(remoteCommands::Command command);
    // Sums up the datagrams whose lines were held back or dropped since the last time.
    void logUnloggedDatagrams();
    void scheduleUnloggedSummary();

    void pressKey(remoteCommands::Command command);
    void showKeyProblem();

    void stopPhonePage();
    void showPhonePageAddress();
    void redrawPhonePageAddress();

    // Draws the pictures for the display's scale, and again whenever it changes.
    void followDisplayScale();
    void drawPictures(qreal devicePixelRatio);
    // Widens a row whose field is too narrow for its text, and the window with it.
    void fitRowsToText();

    // The last command and its sender, below the host name and in the tray entry's tooltip.
    void setUpCommandStatus();
    void showCommandStatus();
    void showTrayToolTip();
    // Runs on the processing thread; the status follows on the GUI thread.
    void noteCommand(remoteCommands::Command command, std::optional<std::uint32_t> sender);

    // A controller in a person's hand sends a few commands a second at most; twenty at once and
    // five a second after that show all of those, and keep a flood's share of the log to a few
    // kilobytes a second.
    static constexpr int DatagramLinesPerSecond = 5;
    static constexpr int DatagramLineBurst = 20;

    std::unique_ptr<Ui::MainWindow> ui;
    std::unique_ptr<ReceivingService> service;
    QSystemTrayIcon *trayIcon = nullptr;
    QMenu *trayMenu = nullptr;
    QAction *aboutAction = nullptr;
    QAction *quitAction = nullptr;
    QAction *retryKeysAction = nullptr;
    QTimer *beaconTimer = nullptr;
    KeyOutput *keys = nullptr;
    QLabel *keyProblem = nullptr;
    QPushButton *keyRetryButton = nullptr;
    TokenBucket datagramLines{DatagramLinesPerSecond, DatagramLineBurst};
    bool unloggedSummaryScheduled = false;

    ScreenPreview *screenPreview = nullptr;
    QLabel *phonePageCode = nullptr;
    QLabel *phonePageAddress = nullptr;
    QString phonePageHost; // the address the code shows

    CommandStatus *commandStatus = nullptr;
    QLabel *commandStatusLabel = nullptr;
};
