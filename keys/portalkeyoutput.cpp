#include "portalkeyoutput.h"

#include "log/logline.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <linux/input-event-codes.h>

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString RemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString SessionInterface = QStringLiteral("org.freedesktop.portal.Session");

constexpr uint DeviceKeyboard = 1;
// Keep the consent until the person revokes it (portal version 2 and later).
constexpr uint PersistUntilRevoked = 2;
constexpr uint ResponseCancelled = 1;

// On a seat without a keyboard the compositor makes a virtual one at the session's first key
// event, and the focused window takes it up only afterwards: that first key would be lost. A
// Shift tap, and this long before the first real key, gives the window time to take it up.
constexpr int SettleMs = 500;

unsigned evdevCodeFor(platform::VirtualKey key)
{
    switch (key) {
    case platform::VirtualKeyLeft:
        return KEY_LEFT;
    case platform::VirtualKeyRight:
        return KEY_RIGHT;
    case platform::VirtualKeyMediaPrevTrack:
        return KEY_PREVIOUSSONG;
    case platform::VirtualKeyMediaNextTrack:
        return KEY_NEXTSONG;
    case platform::VirtualKeyF5:
        return KEY_F5;
    case platform::VirtualKeyB:
        return KEY_B;
    case platform::VirtualKeyEscape:
        return KEY_ESC;
    }
    return 0;
}

QDBusMessage portalCall(const QString &method)
{
    return QDBusMessage::createMethodCall(PortalService, PortalPath, RemoteDesktop, method);
}

} // namespace

PortalKeyOutput::PortalKeyOutput()
    : bus(QDBusConnection::sessionBus()),
      portalWatcher(new QDBusServiceWatcher(PortalService, bus,
                                            QDBusServiceWatcher::WatchForOwnerChange, this))
{
    connect(portalWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &oldOwner, const QString &newOwner) {
                onPortalOwnerChanged(oldOwner, newOwner);
            });
    openSession();
}

PortalKeyOutput::~PortalKeyOutput()
{
    if (!sessionHandle.isEmpty()) {
        bus.send(QDBusMessage::createMethodCall(PortalService, sessionHandle, SessionInterface,
                                                QStringLiteral("Close")));
    }
}

void PortalKeyOutput::retry()
{
    if (step == Step::Off)
        openSession();
}

void PortalKeyOutput::openSession()
{
    forgetSession();
    ++attempt;
    if (!bus.isConnected()) {
        turnOff(QStringLiteral("no D-Bus session bus"),
                tr("Keys are off: there is no D-Bus session bus to reach the desktop's portal"),
                true);
        return;
    }
    step = Step::Version;
    setProblem(tr("Keys are off until the desktop allows them: if it asks, allow remote "
                  "interaction in its dialog"),
               false);
    QDBusMessage message = QDBusMessage::createMethodCall(
        PortalService, PortalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    message << RemoteDesktop << QStringLiteral("version");
    call(message, [this](const QDBusMessage &reply) {
        if (reply.type() == QDBusMessage::ErrorMessage) {
            turnOff(QStringLiteral("no RemoteDesktop portal (%1)").arg(reply.errorMessage()),
                    tr("Keys are off: this desktop has no remote desktop portal. Log in to an X11 "
                       "session, or run both this program and the presentation program under "
                       "XWayland."),
                    true);
            return;
        }
        portalVersion = reply.arguments().value(0).value<QDBusVariant>().variant().toUInt();
        logLine(QStringLiteral("Keys: asking the RemoteDesktop portal (version %1) for a session")
                    .arg(portalVersion));
        request(
            Step::CreateSession, QStringLiteral("CreateSession"), {},
            {{QStringLiteral("session_handle_token"), QStringLiteral("tamblex%1").arg(attempt)}},
            &PortalKeyOutput::sessionCreated);
    });
}

void PortalKeyOutput::forgetSession()
{
    if (!requestPath.isEmpty()) {
        bus.disconnect(QString(), requestPath, RequestInterface, QStringLiteral("Response"), this,
                       SLOT(onResponse(uint, QVariantMap)));
        requestPath.clear();
    }
    if (!sessionHandle.isEmpty()) {
        bus.disconnect(QString(), sessionHandle, SessionInterface, QStringLiteral("Closed"), this,
                       SLOT(onSessionClosed()));
        sessionHandle.clear();
    }
    step = Step::Off;
    waitingKeyEvents.clear();
    keyEventInFlight = false;
    droppingRelease = false;
}

void PortalKeyOutput::call(const QDBusMessage &message,
                           const std::function<void(const QDBusMessage &)> &onReply)
{
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), this);
    const unsigned callAttempt = attempt;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, callAttempt, onReply](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                if (callAttempt == attempt)
                    onReply(finished->reply());
            });
}

void PortalKeyOutput::request(Step nextStep, const QString &method, QVariantList arguments,
                              QVariantMap options, ResponseHandler onSuccess)
{
    // The Response signal can come right after the reply, so the match for the request's path
    // (which the handle token makes known beforehand) is in place before the call.
    const QString token = QStringLiteral("tamblex%1").arg(++requestCount);
    options.insert(QStringLiteral("handle_token"), token);
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    requestPath = PortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    responseHandler = onSuccess;
    step = nextStep;
    bus.connect(QString(), requestPath, RequestInterface, QStringLiteral("Response"), this,
                SLOT(onResponse(uint, QVariantMap)));

    QDBusMessage message = portalCall(method);
    arguments.append(options);
    message.setArguments(arguments);
    call(message, [this, method](const QDBusMessage &reply) {
        if (reply.type() == QDBusMessage::ErrorMessage) {
            turnOff(QStringLiteral("%1 failed: %2").arg(method, reply.errorMessage()),
                    tr("Keys are off: the desktop's portal refused (%1)").arg(reply.errorMessage()),
                    true);
        }
    });
}

void PortalKeyOutput::onResponse(uint response, const QVariantMap &results)
{
    if (message().path() != requestPath || !responseHandler)
        return;
    bus.disconnect(QString(), requestPath, RequestInterface, QStringLiteral("Response"), this,
                   SLOT(onResponse(uint, QVariantMap)));
    requestPath.clear();
    const ResponseHandler handler = responseHandler;
    responseHandler = nullptr;
    if (response == ResponseCancelled) {
        turnOff(QStringLiteral("not permitted (the request was declined or its dialog closed)"),
                tr("Keys are off: not permitted. Choose \"Retry\" to ask again."), true);
        return;
    }
    if (response != 0) {
        turnOff(QStringLiteral("the desktop ended the request (response %1)").arg(response),
                tr("Keys are off: the desktop ended the request. Choose \"Retry\" to ask again."),
                true);
        return;
    }
    (this->*handler)(results);
}

void PortalKeyOutput::sessionCreated(const QVariantMap &results)
{
    sessionHandle = results.value(QStringLiteral("session_handle")).toString();
    bus.connect(QString(), sessionHandle, SessionInterface, QStringLiteral("Closed"), this,
                SLOT(onSessionClosed()));
    QVariantMap options{{QStringLiteral("types"), DeviceKeyboard}};
    // Older portals reject options they do not know, and keep no consent anyway.
    if (portalVersion >= 2) {
        options.insert(QStringLiteral("persist_mode"), PersistUntilRevoked);
        QFile tokenFile(restoreTokenPath());
        if (tokenFile.open(QIODevice::ReadOnly)) {
            const QString token = QString::fromUtf8(tokenFile.readAll()).trimmed();
            if (!token.isEmpty())
                options.insert(QStringLiteral("restore_token"), token);
        }
    }
    request(Step::SelectDevices, QStringLiteral("SelectDevices"),
            {QVariant::fromValue(QDBusObjectPath(sessionHandle))}, options,
            &PortalKeyOutput::devicesSelected);
}

void PortalKeyOutput::devicesSelected(const QVariantMap &)
{
    request(Step::Start, QStringLiteral("Start"),
            {QVariant::fromValue(QDBusObjectPath(sessionHandle)), QString()}, {},
            &PortalKeyOutput::started);
}

void PortalKeyOutput::started(const QVariantMap &results)
{
    if (!(results.value(QStringLiteral("devices")).toUInt() & DeviceKeyboard)) {
        turnOff(QStringLiteral("the session has no keyboard"),
                tr("Keys are off: the desktop allowed no keyboard. Choose \"Retry\" to ask again."),
                true);
        return;
    }
    const QString token = results.value(QStringLiteral("restore_token")).toString();
    if (!token.isEmpty()) {
        QDir().mkpath(QFileInfo(restoreTokenPath()).absolutePath());
        QSaveFile tokenFile(restoreTokenPath());
        if (tokenFile.open(QIODevice::WriteOnly)) {
            // The token stands for the person's consent: theirs alone to read.
            tokenFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            tokenFile.write(token.toUtf8());
            tokenFile.commit();
        }
    }
    step = Step::Settling;
    notifyKey(KEY_LEFTSHIFT, true);
    notifyKey(KEY_LEFTSHIFT, false);
    const unsigned settlingAttempt = attempt;
    QTimer::singleShot(SettleMs, this, [this, settlingAttempt] {
        if (settlingAttempt == attempt && step == Step::Settling)
            becomeReady();
    });
}

void PortalKeyOutput::becomeReady()
{
    step = Step::Ready;
    logLine(QStringLiteral("Keys are on: remote desktop session started"));
    if (droppedPresses > 0) {
        logLine(QStringLiteral("%1 key presses dropped while keys were off").arg(droppedPresses));
        droppedPresses = 0;
    }
    setProblem(QString(), false);
}

void PortalKeyOutput::onSessionClosed()
{
    if (message().path() != sessionHandle)
        return;
    logLine(QStringLiteral("Keys are off: the desktop closed the remote desktop session; asking "
                           "for a new one"));
    openSession(); // forgets the closed one without closing it again
}

void PortalKeyOutput::onPortalOwnerChanged(const QString &oldOwner, const QString &newOwner)
{
    // A portal that starts for the first time (activated by the first call) changes nothing;
    // one that went away took the session with it.
    if (oldOwner.isEmpty() || step == Step::Off)
        return;
    logLine(QStringLiteral("Keys are off: the desktop's portal %1; asking for a new session")
                .arg(newOwner.isEmpty() ? QStringLiteral("stopped") : QStringLiteral("restarted")));
    openSession();
}

void PortalKeyOutput::turnOff(const QString &reason, const QString &problem, bool retryCanHelp)
{
    logLine(QStringLiteral("Keys are off: %1").arg(reason));
    const QString closedSession = sessionHandle;
    forgetSession();
    if (!closedSession.isEmpty())
        bus.send(QDBusMessage::createMethodCall(PortalService, closedSession, SessionInterface,
                                                QStringLiteral("Close")));
    setProblem(problem, retryCanHelp);
}

void PortalKeyOutput::send(platform::VirtualKey key, bool keyUp)
{
    if (step != Step::Ready) {
        // Counted once per press; a stale slide change later is worse than none.
        if (!keyUp && droppedPresses++ == 0)
            logLine(QStringLiteral("Key dropped: no remote desktop session yet"));
        return;
    }
    if (keyUp && droppingRelease) {
        droppingRelease = false;
        return;
    }
    if (!keyUp && waitingKeyEvents.size() >= MaxWaitingKeyEvents) {
        droppingRelease = true;
        if (!reportedSlowPortal)
            logLine(QStringLiteral("Keys dropped: the desktop's portal is not keeping up"));
        reportedSlowPortal = true;
        return;
    }
    notifyKey(evdevCodeFor(key), !keyUp);
}

void PortalKeyOutput::notifyKey(unsigned evdevCode, bool pressed)
{
    waitingKeyEvents.push_back({evdevCode, pressed});
    if (!keyEventInFlight)
        sendNextKey();
}

void PortalKeyOutput::sendNextKey()
{
    keyEventInFlight = !waitingKeyEvents.empty();
    if (!keyEventInFlight) {
        reportedSlowPortal = false;
        return;
    }
    const KeyEvent event = waitingKeyEvents.front();
    waitingKeyEvents.pop_front();
    QDBusMessage message = portalCall(QStringLiteral("NotifyKeyboardKeycode"));
    message << QVariant::fromValue(QDBusObjectPath(sessionHandle)) << QVariantMap()
            << static_cast<int>(event.evdevCode) << static_cast<uint>(event.pressed ? 1 : 0);
    call(message, [this](const QDBusMessage &reply) {
        if (reply.type() == QDBusMessage::ErrorMessage)
            logLine(QStringLiteral("Key not pressed: %1").arg(reply.errorMessage()));
        sendNextKey();
    });
}

QString PortalKeyOutput::restoreTokenPath() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/remote-desktop-restore-token");
}
