#include "applicationpalette.h"
#include "commandline.h"
#include "graphicsintegration.h"
#include "keys/keyoutput.h"
#include "log/logline.h"
#include "mainwindow/mainwindow.h"
#include "singleinstanceguard.h"
#include "terminationsignals.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QStyleFactory>

#include <cstdlib>
#include <memory>

namespace {

// Qt's own messages go out as the program's lines do: escaped, and never waiting for standard
// error (Qt's default handler writes to it with a blocking fprintf on Linux).
void logQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    logLine(qFormatLogMessage(type, context, message));
    if (type == QtFatalMsg)
        std::abort();
}

// Everything between the single-instance check and its release: Qt, the window, the event loop.
int runReceiver(int &argc, char **argv)
{
    QCoreApplication::addLibraryPath(QStringLiteral("./"));
    QCoreApplication::addLibraryPath(QStringLiteral("./platforms"));
    QCoreApplication::addLibraryPath(QStringLiteral("./plugins"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QPalette palette = applicationPalette();
    QApplication::setPalette(palette);

    leaveOpenGlUnloaded();
    preferNativeWayland();
    QApplication application(argc, argv);
    const CommandLine commandLine = parseCommandLine(QCoreApplication::arguments());
    if (!commandLine.error.isEmpty()) {
        logLine(commandLine.error);
        return 2;
    }
    // The title a tray host shows for the program's entry (not the display name, which Qt would
    // add to every window title), and the menu entry the program belongs to.
    QCoreApplication::setApplicationName(QStringLiteral("Tamblex Slideshow Controller"));
    QGuiApplication::setDesktopFileName(QStringLiteral("invalid.tamblex.SlideshowController"));
    QGuiApplication::setQuitOnLastWindowClosed(false);
    const std::unique_ptr<KeyOutput> keys = KeyOutput::open();
    const TerminationSignals terminationSignals;

    auto window = std::make_unique<MainWindow>(nullptr);
    window->useKeyOutput(keys.get());
    if (commandLine.phonePagePort)
        window->startPhonePage(*commandLine.phonePagePort, commandLine.phonePagePreview);
    window->show();
    const int result = application.exec();
    window.reset(); // while the application object still exists
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(logQtMessage);
    auto guard = std::make_unique<SingleInstanceGuard>();
    int result = guard->refusalExitCode;
    if (guard->isFirstInstance) {
        result = runReceiver(argc, argv);
    } else {
        // A refused start leaves at once, before any Qt object but this line exists.
        logLine(QString::fromStdString(guard->refusal));
    }
    guard.reset();
    return result;
}
