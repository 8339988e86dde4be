/*
 * Ends the program with the session: it filters the application's own Quit event and answers both
 * session-manager requests with a never-restart hint. leaveSessionEndToTheSystem matters only
 * before the QApplication exists; endWithTheSession needs it to exist.
 */
#include "sessionend.h"

#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>

namespace {

class QuitAtOnce : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != QCoreApplication::instance() || event->type() != QEvent::Quit)
            return false;
        QCoreApplication::exit(0);
        // Consuming the Quit event keeps Qt from asking windows to close first.
        return true;
    }
};

} // namespace

void leaveSessionEndToTheSystem()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 has no such fallback.
    QGuiApplication::setFallbackSessionManagementEnabled(false);
#endif
}

void endWithTheSession()
{
    QCoreApplication *application = QCoreApplication::instance();
    application->installEventFilter(new QuitAtOnce(application));

    const auto neverRestart = [](QSessionManager &manager) {
        manager.setRestartHint(QSessionManager::RestartNever);
    };
    // DirectConnection sets the hint while the manager's request is being handled.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, application, neverRestart,
                     Qt::DirectConnection);
    QObject::connect(qApp, &QGuiApplication::saveStateRequest, application, neverRestart,
                     Qt::DirectConnection);
}
