#include "screenpreview.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto Tick = 100ms;
// The page asks every two seconds while it is shown; a page silent for longer is gone.
constexpr auto AskedRecently = 3s;
constexpr auto Period = 2s;
// A key's effect takes a moment to be drawn; the page asks for the picture 500 ms after its tap.
constexpr auto AfterTap = 250ms;

} // namespace

ScreenPreview::ScreenPreview(phonePage::Server &server, QObject *parent)
    : QObject(parent), server(server)
{
    ticker.setInterval(Tick);
    connect(&ticker, &QTimer::timeout, this, &ScreenPreview::tick);
}

void ScreenPreview::setEnabled(bool on)
{
    enabled = on;
    if (!on) {
        ticker.stop();
        server.setPreview(phonePage::Server::Preview::Off);
        return;
    }
    // Wayland lets no program read the screen unasked.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        server.setPreview(phonePage::Server::Preview::Unreadable);
        return;
    }
    server.setPreview(phonePage::Server::Preview::On);
    lastGrab = {};
    ticker.start();
}

void ScreenPreview::tapTaken()
{
    tapPending = true;
    lastTap = Clock::now();
}

void ScreenPreview::tick()
{
    const Clock::time_point now = Clock::now();
    if (now - server.lastScreenAsk() > AskedRecently) {
        tapPending = false;
        return;
    }
    if ((tapPending && now - lastTap >= AfterTap) || now - lastGrab >= Period)
        grab();
}

void ScreenPreview::grab()
{
    tapPending = false;
    lastGrab = Clock::now();
    const QByteArray jpeg = grabMainScreen();
    if (jpeg.isEmpty()) {
        server.setPreview(phonePage::Server::Preview::Unreadable);
        ticker.stop();
        return;
    }
    server.setScreenPicture(std::string(jpeg.constData(), static_cast<std::size_t>(jpeg.size())));
}

QByteArray ScreenPreview::grabMainScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QPixmap shot = screen->grabWindow(0);
    if (shot.isNull())
        return {};
    const QImage small = shot.toImage().scaledToWidth(Width, Qt::SmoothTransformation);
    // Most screens fit at the first quality; a busy photograph may need less.
    for (const int quality : {70, 50, 30}) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!small.save(&buffer, "JPG", quality))
            return {};
        if (jpeg.size() < MaxBytes)
            return jpeg;
    }
    return {};
}
