#include "applicationpalette.h"
#include "commandline.h"
#include "graphicsintegration.h"
#include "keys/keyoutput.h"
#include "librarysearch.h"
#include "log/logline.h"
#include "mainwindow/mainwindow.h"
#include "sessionend.h"
#include "showrequests.h"
#include "singleinstanceguard.h"
#include "terminationsignals.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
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
int runReceiver(int &argc, char **argv, SingleInstanceGuard &guard)
{
    // Plug-ins beside the executable, as the deployed folder holds them. Set before the
    // application object exists, which loads the platform plug-in.
    const QString folder = QString::fromStdString(executableFolder());
    if (!folder.isEmpty()) {
        const QDir programFolder(QDir::fromNativeSeparators(folder));
        for (const char *path : {".", "platforms", "plugins"})
            QCoreApplication::addLibraryPath(programFolder.filePath(QLatin1String(path)));
    }
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QPalette palette = applicationPalette();
    QApplication::setPalette(palette);

    leaveOpenGlUnloaded();
    preferNativeWayland();
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // What Qt 6 does by default: the whole window follows the display's scale, 125 % and 150 %
    // as they are rather than rounded, and pictures are drawn from all their pixels.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
#endif
    leaveSessionEndToTheSystem();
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
    endWithTheSession();

    auto window = std::make_unique<MainWindow>(nullptr);
    window->useKeyOutput(keys.get());
    if (commandLine.phonePagePort)
        window->startPhonePage(*commandLine.phonePagePort, commandLine.phonePagePreview);
    window->show();
    const ShowRequests showRequests(guard, *window);
    const int result = application.exec();
    window.reset(); // while the application object still exists
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    keepWorkingDirectoryOutOfLibrarySearch();
    qInstallMessageHandler(logQtMessage);
    auto guard = std::make_unique<SingleInstanceGuard>();
    int result = guard->refusalExitCode;
    if (guard->isFirstInstance) {
        result = runReceiver(argc, argv, *guard);
    } else {
        // A refused start leaves at once, before any Qt object but this line exists.
        logLine(QString::fromStdString(guard->refusal));
    }
    guard.reset();
    return result;
}
