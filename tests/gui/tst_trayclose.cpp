// Closing the window with a system tray present: a notice, then the window hides and the
// program stays. Runs on a real X server (Xvfb) where the test itself owns the tray selection,
// as a tray manager does.
#include "mainwindow/mainwindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <X11/Xlib.h>

namespace {

// Holds the screen's system-tray selection, which is what tells programs a tray is there.
class StandInTray
{
public:
    StandInTray() : display(XOpenDisplay(nullptr))
    {
        if (!display)
            return;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        const Atom selection = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
        XSetSelectionOwner(display, selection, window, CurrentTime);
        XSync(display, False);
    }
    ~StandInTray()
    {
        if (!display)
            return;
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    StandInTray(const StandInTray &) = delete;
    StandInTray &operator=(const StandInTray &) = delete;

    Display *const display;
    Window window = 0;
};

// Answers every message box that comes up, noting its title and text.
class NoticeAnswerer : public QObject
{
public:
    NoticeAnswerer()
    {
        connect(&poll, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            notices << box->windowTitle() + " | " + box->text();
            box->button(QMessageBox::Ok)->click();
        });
        poll.start(20);
    }

    QStringList notices;

private:
    QTimer poll;
};

} // namespace

class TestTrayClose : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void closeShowsNoticeThenHides();
    void quitWhileTheWindowIsShownEndsTheEventLoopWithZero();

private:
    std::unique_ptr<StandInTray> tray;
};

void TestTrayClose::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    tray.reset(new StandInTray);
    QVERIFY(tray->display);
    QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
}

void TestTrayClose::closeShowsNoticeThenHides()
{
    MainWindow window(nullptr);
    auto *trayIcon = window.findChild<QSystemTrayIcon *>();
    const QString notice =
        "Tamblex Slideshow Controller | The program will keep running in the system tray. To "
        "terminate the program, choose <b>Quit</b> in the context menu of the system tray entry.";

    // Every close shows the notice, not only the first.
    for (int round = 1; round <= 2; ++round) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        NoticeAnswerer answerer;
        QVERIFY(!window.close()); // refused: the window only hides
        QCOMPARE(answerer.notices, QStringList(notice));
        QVERIFY(!window.isVisible());
        QVERIFY(trayIcon->isVisible());
    }
}

// Quit from the tray menu ends the program at once, even though the shown window would only hide
// when asked to close.
void TestTrayClose::quitWhileTheWindowIsShownEndsTheEventLoopWithZero()
{
    MainWindow window(nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QAction *quit = nullptr;
    for (QAction *action : window.findChild<QSystemTrayIcon *>()->contextMenu()->actions()) {
        if (action->text() == QLatin1String("Quit"))
            quit = action;
    }
    QVERIFY(quit);

    NoticeAnswerer answerer;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    deadline.start(10000);
    QTimer::singleShot(0, quit, &QAction::trigger);
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(answerer.notices, QStringList()); // no "keeps running in the tray" on the way out
}

QTEST_MAIN(TestTrayClose)
#include "tst_trayclose.moc"
