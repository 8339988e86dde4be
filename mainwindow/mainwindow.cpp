#include "mainwindow.h"
#include "noticesdialog.h"
#include "ui_mainwindow.h"

#include "commandstatus.h"

#include "log/logline.h"
#include "service/receivingservice.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

namespace {
constexpr int BeaconPeriodMs = 1000;
constexpr int ReceiveStartDelayMs = 500;
} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent, Qt::WindowFlags()), ui(new Ui::MainWindow()),
      service(makeReceivingService()), trayIcon(new QSystemTrayIcon(this)),
      trayMenu(new QMenu(this)), beaconTimer(new QTimer(this))
{
    ui->setupUi(this);
    // On X11 the tray icon is a window of the program's own, which an application-modal main
    // window would cut off from the mouse: no tray menu, and so no Quit, while it is shown.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        setWindowModality(Qt::NonModal);
    setWindowFlags(Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    aboutAction = new QAction(tr("About"), this);
    quitAction = new QAction(tr("Quit"), this);
    retryKeysAction = new QAction(tr("Retry"), this);
    retryKeysAction->setVisible(false);
    trayMenu->addAction(aboutAction);
    trayMenu->addAction(retryKeysAction);
    trayMenu->addAction(tr("Third-party notices"),
                        [this] { showThirdPartyNotices(windowModality()); });
    trayMenu->addAction(tr("About Qt"), [] { QMessageBox::aboutQt(nullptr); });
    trayMenu->addSeparator();
    trayMenu->addAction(quitAction);
    // The menu is the window's child and so takes the window's black background from its style
    // sheet, but its text colour from the platform's menu palette, which on Windows is black.
    // Its own colours keep it readable everywhere, in the window's black and white.
    trayMenu->setStyleSheet(QStringLiteral("QMenu { color: rgb(255, 255, 255); }"
                                           "QMenu::item:selected { background-color: "
                                           "rgb(44, 70, 120); }"));

    trayIcon->setIcon(QIcon(QStringLiteral(":/App.png")));
    trayIcon->setContextMenu(trayMenu);
    trayIcon->setVisible(true);

    createConnections();
    followDisplayScale();
    setUpCommandStatus();

    startProcessingThread();
    platform::SystemError bindError;
    if (service->openReceiver(&bindError) != remoteCommands::Ok) {
        // Port taken: the window and the tray work, nothing is received or announced.
        logLine(QStringLiteral("Cannot receive commands on UDP port %1: %2")
                    .arg(remoteCommands::ReceivePort)
                    .arg(QString::fromStdString(bindError.message())));
        commandStatus->setNotReceiving(
            tr("Not receiving: UDP port %1 is in use").arg(remoteCommands::ReceivePort));
        return;
    }
    logLine(QStringLiteral("Receiver initialized"));
    showHostInfo();

    QTimer::singleShot(ReceiveStartDelayMs, Qt::PreciseTimer, this,
                       [this] { onOnOffCheckBoxToggled(true); });

    service->openBroadcaster();
    beaconTimer->start(BeaconPeriodMs);
}

MainWindow::~MainWindow()
{
    stopPhonePage(); // first: its thread hands commands to everything below
    beaconTimer->stop();
    // Then the queue, receiving (quietly: no "Service stopped" while shutting down) and the
    // endpoints, while the window its callbacks reach is still whole.
    service.reset();
}

// The SIGNAL()/SLOT() string form is kept on purpose, for compatibility (docs/compatibility.md);
// these connections are not to be turned into the function-pointer form.
void MainWindow::createConnections()
{
    connect(aboutAction, SIGNAL(triggered()), this, SLOT(onAboutActionTriggered()));
    // exit(0), not quit(): since Qt 6, quit() first closes every shown window and gives up when
    // one refuses, and the main window refuses every close (it hides to the tray instead).
    connect(quitAction, &QAction::triggered, this, [] { QCoreApplication::exit(0); });
    connect(trayIcon, SIGNAL(activated(QSystemTrayIcon::ActivationReason)), this,
            SLOT(onTrayIconActivated(QSystemTrayIcon::ActivationReason)));
    connect(this, SIGNAL(signalSendVKLeft()), this, SLOT(onSendVKLeftButtonClicked()));
    connect(this, SIGNAL(signalSendVKRight()), this, SLOT(onSendVKRightButtonClicked()));
    connect(this, SIGNAL(signalSendVKPrevTrack()), this, SLOT(onSendVKPrevTrackButtonClicked()));
    connect(this, SIGNAL(signalSendVKNextTrack()), this, SLOT(onSendVKNextTrackButtonClicked()));
    connect(this, SIGNAL(receiverStarted()), this, SLOT(slotReceiverStarted()));
    connect(this, SIGNAL(receiverStopped()), this, SLOT(slotReceiverStopped()));
    connect(this, SIGNAL(bufferReceived(QString)), this, SLOT(slotBufferReceived(QString)));
    connect(beaconTimer, SIGNAL(timeout()), this, SLOT(broadcastMessage()));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!trayIcon->isVisible())
        return;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // A hidden window could never be brought back without a tray entry: end the program the
        // way Quit does instead of leaving it running out of reach.
        QCoreApplication::exit(0);
        return;
    }
    QMessageBox::information(this, tr("Tamblex Slideshow Controller"),
                             tr("The program will keep running in the system tray. To terminate "
                                "the program, choose <b>Quit</b> in the context menu of the "
                                "system tray entry."),
                             QMessageBox::Ok, QMessageBox::NoButton);
    hide();
    event->ignore();
}

void MainWindow::onAboutActionTriggered()
{
    if (isVisible())
        hide();
    else
        show();
}

void MainWindow::onTrayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Trigger)
        show();
}

void MainWindow::broadcastMessage()
{
    updateAddress(false);
    service->sendBeacon();
}
