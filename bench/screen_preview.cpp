// What one refresh of the phone page's picture of the screen costs: the grab alone (the
// baseline), then the whole picture as the page gets it (grab, scale to its width, JPEG).
// Prints CPU and wall time per refresh and the picture's size. Needs an X display:
//   python3 bench/screen_preview.py --build-dir build
#include "mainwindow/screenpreview.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

struct Cost
{
    double cpuMs;
    double wallMs;
};

Cost measure(int rounds, const std::function<void()> &round)
{
    const std::clock_t cpuStart = std::clock();
    const auto wallStart = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        round();
    const double cpu = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart)
            .count();
    return {cpu / rounds, wall / rounds};
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QScreen *screen = QGuiApplication::primaryScreen();
    const int rounds = 50;
    qint64 bytes = 0;
    const Cost grab = measure(rounds, [screen] { screen->grabWindow(0).isNull(); });
    const Cost picture =
        measure(rounds, [&bytes] { bytes = ScreenPreview::grabMainScreen().size(); });
    std::printf("screen %dx%d, %d rounds each\n", screen->geometry().width(),
                screen->geometry().height(), rounds);
    std::printf("%-34s %10s %10s\n", "per refresh", "cpu ms", "wall ms");
    std::printf("%-34s %10.2f %10.2f\n", "grab only (baseline)", grab.cpuMs, grab.wallMs);
    std::printf("%-34s %10.2f %10.2f\n", "grab, scale, JPEG (the picture)", picture.cpuMs,
                picture.wallMs);
    std::printf("picture: %lld bytes, %d px wide\n", static_cast<long long>(bytes),
                ScreenPreview::Width);
    return bytes > 0 ? 0 : 1;
}
