// The window side: widget tree, window settings, palette, resources, tray menu and the slots
// that show and hide the window.
#include "app/applicationpalette.h"
#include "keys/keyoutput.h"
#include "mainwindow/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include <algorithm>
#include <memory>

// Records what the window sends, and lets a test set the problem the window must show.
class RecordingKeyOutput : public KeyOutput
{
    Q_OBJECT

public:
    // Each call is stored as a (key, keyUp) pair in call order, so a test can compare it with a
    // plain expected list.
    void send(platform::VirtualKey key, bool keyUp) override { sent.append({key, keyUp}); }
    // Counts retry calls, so a test can check that the tray's Retry and the window's button each
    // reach the key output exactly once.
    void retry() override { ++retries; }
    using KeyOutput::setProblem;

    // Stores the calls in order, with the key held as int.
    QList<QPair<int, bool>> sent;
    int retries = 0;
};

// init builds a fresh MainWindow for each test and cleanup destroys it. A hidden window, a key
// output or a rebuilt window therefore does not carry over into the next test.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Style and palette are set once for the whole run, before init builds any window, since the
    // palette and menu tests read colours from them.
    void initTestCase()
    {
        // As main sets them up.
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        // The palette tests compare brushes against this same applicationPalette().
        QApplication::setPalette(applicationPalette());
    }
    // The window has no parent, so the unique_ptr alone owns it; reset deletes the previous one,
    // if any, first.
    void init() { window.reset(new MainWindow(nullptr)); }
    void cleanup() { window.reset(); }

    void resourcesResolve_data();
    void resourcesResolve();
    void widgetTree_data();
    void widgetTree();
    void windowSettings();
    void rowsAndPicture();
    void applicationPaletteRoles_data();
    void applicationPaletteRoles();
    void trayEntry();
    void trayMenuIsReadable_data();
    void trayMenuIsReadable();
    void aboutTogglesTheWindow();
    void thirdPartyNoticesShowEachComponentsLicence();
    void aboutQtShowsQtsOwnBox();
    void trayActivation_data();
    void trayActivation();
    void quitEndsTheEventLoopWithZero();
    void closeWithoutTrayEndsTheProgram();
    void keysGoToTheKeyOutputAsPressAndRelease();
    void keyProblemIsShownWithRetry();

private:
    // The tray icon is looked up among the window's children rather than kept. Each call therefore
    // sees the icon of the current window, even after a test rebuilds it.
    QSystemTrayIcon *trayIcon() const { return window->findChild<QSystemTrayIcon *>(); }
    QAction *trayAction(const QString &text) const;
    // Runs the application's event loop until something quits it; 1 when nothing did.
    static int runEventLoop();

    std::unique_ptr<MainWindow> window;
};

// Walks the tray menu's actions, hidden ones included, and returns the first whose text matches
// exactly. It returns null when none matches, which callers test with QVERIFY.
QAction *TestMainWindow::trayAction(const QString &text) const
{
    for (QAction *action : trayIcon()->contextMenu()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// A single-shot timer exits the loop with 1 after 10 s, so a test whose expected quit never comes
// fails instead of hanging. A quit that comes first makes exec return its own code, and the timer
// goes out of scope with the function.
int TestMainWindow::runEventLoop()
{
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    deadline.start(10000);
    return QCoreApplication::exec();
}

void TestMainWindow::resourcesResolve_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("alpha");
    QTest::newRow("icon") << ":/App.png" << QSize(128, 128) << true;
    // The size matches the picture label's pixmap size checked in rowsAndPicture.
    QTest::newRow("side picture") << ":/about_screen_side_graph.png" << QSize(248, 537) << false;
}

void TestMainWindow::resourcesResolve()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(bool, alpha);
    // A missing or unreadable resource gives a null QImage rather than an error, hence the
    // explicit check with the path as message.
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), size);
    QCOMPARE(image.hasAlphaChannel(), alpha);
}

// Each row names a widget from the form, its class, its direct parent's object name, and its fixed
// geometry where it has one.
void TestMainWindow::widgetTree_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QRect>("geometry"); // null: placed by its layout
    QTest::addColumn<QString>("text");

    QTest::newRow("centralWidget") << "centralWidget"
                                   << "QWidget"
                                   << "MainWindow" << QRect() << "";
    QTest::newRow("layoutWidget") << "layoutWidget"
                                  << "QWidget"
                                  << "centralWidget" << QRect(290, 130, 200, 22) << "";
    QTest::newRow("label_2") << "label_2"
                             << "QLabel"
                             << "layoutWidget" << QRect() << "Host name: ";
    QTest::newRow("theHostNameEdit") << "theHostNameEdit"
                                     << "QLineEdit"
                                     << "layoutWidget" << QRect() << "";
    QTest::newRow("label_3") << "label_3"
                             << "QLabel"
                             << "centralWidget" << QRect(10, 10, 251, 541) << "";
    QTest::newRow("layoutWidget1") << "layoutWidget1"
                                   << "QWidget"
                                   << "centralWidget" << QRect(290, 100, 200, 22) << "";
    QTest::newRow("label") << "label"
                           << "QLabel"
                           << "layoutWidget1" << QRect() << "IP Address: ";
    QTest::newRow("theHostIPAdressEdit") << "theHostIPAdressEdit"
                                         << "QLineEdit"
                                         << "layoutWidget1" << QRect() << "";
}

void TestMainWindow::widgetTree()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, parentName);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    // findChild searches recursively from the window. The parent check then pins which widget each
    // one sits in.
    auto *widget = window->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(QString(widget->metaObject()->className()), className);
    // parent() is the direct QObject parent. For centralWidget that is the window itself, whose
    // object name is "MainWindow".
    QCOMPARE(widget->parent()->objectName(), parentName);
    if (!geometry.isNull())
        QCOMPARE(widget->geometry(), geometry);

    // The style sheet is compared as an exact string, spacing and semicolon included.
    const QString white = "color: rgb(255, 255, 255);";
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        QCOMPARE(label->text(), text);
        // label_3 is the picture, so it is exempt from the white text colour and right alignment
        // that both text labels carry.
        if (name != "label_3") {
            QCOMPARE(label->styleSheet(), white);
            QCOMPARE(int(label->alignment()), int(Qt::AlignRight | Qt::AlignVCenter));
        }
    }
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        QCOMPARE(edit->styleSheet(), white);
        QVERIFY(edit->isReadOnly());
    }
    // Both layout widgets hold a two-item horizontal layout with 6 px spacing and no margins. Only
    // their layout names differ: horizontalLayout_2 for layoutWidget and horizontalLayout for
    // layoutWidget1.
    if (name.startsWith("layoutWidget")) {
        auto *layout = qobject_cast<QHBoxLayout *>(widget->layout());
        QVERIFY(layout);
        QCOMPARE(layout->objectName(), name == "layoutWidget" ? QString("horizontalLayout_2")
                                                              : QString("horizontalLayout"));
        QCOMPARE(layout->spacing(), 6);
        QCOMPARE(layout->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(layout->count(), 2);
    }
}

void TestMainWindow::windowSettings()
{
    QCOMPARE(window->objectName(), QString("MainWindow"));
    QCOMPARE(window->windowTitle(), QString("Tamblex Slideshow Controller"));
    QCOMPARE(window->windowModality(), Qt::ApplicationModal);
    QCOMPARE(window->size(), QSize(500, 558));
    QCOMPARE(window->minimumSize(), QSize(490, 550));
    QCOMPARE(window->styleSheet(), QString("background-color: rgb(0, 0, 0);"));
    QVERIFY(!window->windowIcon().isNull());
    QVERIFY(!window->isVisible()); // main shows it, not the constructor

    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    // Qt clamps a resize below the minimum size, so 100×100 ends up as 490×550.
    window->resize(100, 100);
    QCOMPARE(window->size(), QSize(490, 550));
    QVERIFY(!window->findChild<QMenuBar *>());
    QVERIFY(!window->findChild<QToolBar *>());
    QVERIFY(!window->findChild<QStatusBar *>());
}

void TestMainWindow::rowsAndPicture()
{
    // The test waits for exposure before reading positions and grabbing, so the layouts have
    // placed their children.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const auto *picture = window->findChild<QLabel *>("label_3");
    // 248×537 is the resource's own size, so the pixmap is shown unscaled inside the 251×541
    // label.
    QCOMPARE(picture->pixmap(Qt::ReturnByValue).size(), QSize(248, 537)); // not scaled
    QCOMPARE(int(picture->alignment()), int(Qt::AlignCenter));

    // The address row stands above the host-name row, both right of the picture.
    const auto *address = window->findChild<QWidget *>("theHostIPAdressEdit");
    const auto *hostName = window->findChild<QWidget *>("theHostNameEdit");
    // Mapping the origin gives each field's top-left corner in window coordinates, whatever layout
    // widget holds it.
    const QPoint addressAt = address->mapTo(window.get(), QPoint());
    const QPoint hostNameAt = hostName->mapTo(window.get(), QPoint());
    QVERIFY(addressAt.y() < hostNameAt.y());
    QVERIFY(addressAt.x() > picture->geometry().right());

    // The rows keep their place when the window grows.
    window->resize(800, 700);
    QCOMPARE(address->mapTo(window.get(), QPoint()), addressAt);

    // The window's style sheet makes everything black, the fields included.
    const QImage shot = window->grab().toImage();
    // The sample point is half-way across the field and 2 px below its top edge, inside the field.
    const QRect field(address->mapTo(window.get(), QPoint()), address->size());
    QCOMPARE(shot.pixelColor(field.left() + field.width() / 2, field.top() + 2), QColor(Qt::black));
    // At (480, 540) the point lies right of the picture and well below both rows, where only the
    // window background shows.
    QCOMPARE(shot.pixelColor(480, 540), QColor(Qt::black));
}

void TestMainWindow::applicationPaletteRoles_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("WindowText") << int(QPalette::WindowText) << QColor(111, 113, 111);
    QTest::newRow("Button") << int(QPalette::Button) << QColor(44, 70, 120);
    QTest::newRow("Light") << int(QPalette::Light) << QColor(0, 0, 2);
    QTest::newRow("Text") << int(QPalette::Text) << QColor(0, 0, 4);
    QTest::newRow("ButtonText") << int(QPalette::ButtonText) << QColor(172, 199, 172);
    QTest::newRow("Base") << int(QPalette::Base) << QColor(246, 246, 246);
    QTest::newRow("Window") << int(QPalette::Window) << QColor(32, 56, 83);
    QTest::newRow("Highlight") << int(QPalette::Highlight) << QColor(0, 0, 0);
    QTest::newRow("ToolTipBase") << int(QPalette::ToolTipBase) << QColor(93, 100, 81);
}

// All three colour groups are checked, so a role set only for Active fails. SolidPattern makes
// sure each brush is a plain colour.
void TestMainWindow::applicationPaletteRoles()
{
    QFETCH(int, role);
    QFETCH(QColor, colour);
    const QPalette palette = applicationPalette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QBrush brush = palette.brush(group, QPalette::ColorRole(role));
        QCOMPARE(brush.color(), colour);
        QCOMPARE(brush.style(), Qt::SolidPattern);
    }
}

void TestMainWindow::trayEntry()
{
    QSystemTrayIcon *tray = trayIcon();
    QVERIFY(tray);
    QVERIFY(tray->isVisible());
    QVERIFY(!tray->icon().isNull());
    // Before any command arrives, the tooltip holds the same text that CommandStatus gives for "no
    // command yet".
    QCOMPARE(tray->toolTip(), QString("No command received yet"));

    // Retry stays in the menu even while hidden. Dropping hidden actions leaves the five entries
    // shown, in their order.
    QList<QAction *> actions = tray->contextMenu()->actions();
    // "Retry" is there only while asking again for keys can help.
    actions.erase(std::remove_if(actions.begin(), actions.end(),
                                 [](QAction *action) { return !action->isVisible(); }),
                  actions.end());
    QCOMPARE(actions.size(), 5);
    QCOMPARE(actions[0]->text(), QString("About"));
    QCOMPARE(actions[1]->text(), QString("Third-party notices"));
    QCOMPARE(actions[2]->text(), QString("About Qt"));
    QVERIFY(actions[3]->isSeparator());
    QCOMPARE(actions[4]->text(), QString("Quit"));

    // The menu's entries in the geometry the end-to-end tests click by (tests/e2e/tray.py).
    QMenu *menu = tray->contextMenu();
    // The menu has not been shown, so it is polished and sized first; its height and
    // actionGeometry depend on that.
    menu->ensurePolished();
    menu->adjustSize();
    // Each pair is an index into the visible actions and a fraction of the menu's height. In a 100
    // px tall menu the About probe sits at y = 12 and Quit at y = 87, both at half the width, and
    // each point must fall inside its entry.
    const QList<QPair<int, double>> entries = {{0, 0.125}, {1, 0.36}, {2, 0.58}, {4, 0.875}};
    for (const auto &entry : entries) {
        const int y = int(menu->height() * entry.second);
        QVERIFY2(menu->actionGeometry(actions[entry.first]).contains(menu->width() / 2, y),
                 qPrintable(actions[entry.first]->text()));
    }
}

// The notices the build wrote, in a window of their own, whether the main window is shown or not;
// a second choice of the entry raises that window instead of opening another.
void TestMainWindow::thirdPartyNoticesShowEachComponentsLicence()
{
    // The window is hidden first, to show that the notices open without it.
    window->hide();
    trayAction("Third-party notices")->trigger();
    // The entry is triggered twice. A second dialog would add a second noticesText to the count
    // below.
    trayAction("Third-party notices")->trigger();
    QList<QPlainTextEdit *> texts;
    // Every top-level widget is searched, so the count covers each notices text in the
    // application, whatever window holds it.
    for (QWidget *topLevel : QApplication::topLevelWidgets())
        if (auto *text = topLevel->findChild<QPlainTextEdit *>("noticesText"))
            texts.append(text);
    QCOMPARE(texts.size(), 1);
    // window() climbs from the text edit to the top-level window holding it, which is the notices
    // dialog.
    QWidget *dialog = texts[0]->window();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QString("Third-party notices"));
    QVERIFY(!window->isVisible());
    const QString notices = texts[0]->toPlainText();
    for (const char *expected : {"QR Code generator 1.8.0", "Project Nayuki",
                                 "Permission is hereby granted, free of charge"})
        QVERIFY2(notices.contains(QLatin1String(expected)), expected);
    // Only the tests use cpp-httplib (as their HTTP client): the program holds none of it.
    QVERIFY(!notices.contains(QLatin1String("cpp-httplib")));
    // The dialog is closed at the end, so it is not left open on screen.
    dialog->close();
}

// Triggering About Qt opens a modal box and blocks in its event loop. The zero-time timer fires
// inside that loop, reads the active modal widget's title and closes it, which lets trigger
// return.
void TestMainWindow::aboutQtShowsQtsOwnBox()
{
    QString title;
    QTimer::singleShot(0, [&title] {
        QWidget *box = QApplication::activeModalWidget();
        // If no modal box is active when the timer fires, title stays empty and the comparison
        // fails.
        if (box) {
            title = box->windowTitle();
            box->close();
        }
    });
    trayAction("About Qt")->trigger(); // returns once the box is closed
    QCOMPARE(title, QString("About Qt"));
}

// One row keeps the menu palette from initTestCase; the other replaces it with the colours given
// below.
void TestMainWindow::trayMenuIsReadable_data()
{
    QTest::addColumn<bool>("windowsMenuPalette");
    QTest::newRow("application palette") << false;
    // What Windows' platform theme gives menus: the system's black menu text on light grey.
    QTest::newRow("Windows menu palette") << true;
}

// The entries' text must stand out from the menu's background, whatever palette the platform
// gives menus.
void TestMainWindow::trayMenuIsReadable()
{
    QFETCH(bool, windowsMenuPalette);
    // The class-specific QMenu palette is saved so it can be restored right after the grab. Later
    // tests then see it unchanged.
    const QPalette applicationMenuPalette = QApplication::palette("QMenu");
    if (windowsMenuPalette) {
        QPalette system = applicationMenuPalette;
        system.setColor(QPalette::Window, QColor(240, 240, 240));
        system.setColor(QPalette::Button, QColor(240, 240, 240));
        system.setColor(QPalette::Base, QColor(255, 255, 255));
        for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            system.setColor(role, QColor(0, 0, 0));
        // The palette is set before a new window is built, so its tray menu is created and
        // polished with the grey menu palette.
        QApplication::setPalette(system, "QMenu");
        window.reset(new MainWindow(nullptr));
    }
    QMenu *menu = trayIcon()->contextMenu();
    menu->ensurePolished();
    menu->adjustSize();
    const QImage image = menu->grab().toImage();
    QApplication::setPalette(applicationMenuPalette, "QMenu");

    // Shrinking the entry by 2 px on each side keeps frame and neighbouring pixels out of the
    // count.
    const QRect entry = menu->actionGeometry(trayAction("About")).adjusted(2, 2, -2, -2);
    QHash<QRgb, int> counts;
    for (int y = entry.top(); y <= entry.bottom(); ++y)
        for (int x = entry.left(); x <= entry.right(); ++x)
            ++counts[image.pixel(x, y)];
    // The most frequent colour in the entry counts as its background. The search starts at 0,
    // whose count is 0 unless that exact value occurs, so the first colour found replaces it.
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(background))
            background = it.key();
    // Contrast is the largest grey-level gap between any colour in the entry and the background,
    // scaled to 0–1. Black text on (240, 240, 240) gives 240 / 255 ≈ 0.94, well above the 0.6
    // required.
    double contrast = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        contrast = qMax(contrast, qAbs(qGray(it.key()) - qGray(background)) / 255.0);
    QVERIFY2(contrast > 0.6, qPrintable(QStringLiteral("text contrast %1 on background %2")
                                            .arg(contrast)
                                            .arg(QColor(background).name())));
}

// About shows a hidden window and hides a shown one. Three triggers cover both directions and
// showing again after a hide.
void TestMainWindow::aboutTogglesTheWindow()
{
    QAction *about = trayAction("About");
    QVERIFY(about);
    about->trigger();
    QVERIFY(window->isVisible());
    about->trigger();
    QVERIFY(!window->isVisible());
    about->trigger();
    QVERIFY(window->isVisible());
}

// Only Trigger, a single click, shows a hidden window; every other reason leaves it hidden.
void TestMainWindow::trayActivation_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("showsHidden");
    QTest::newRow("Trigger") << int(QSystemTrayIcon::Trigger) << true;
    QTest::newRow("DoubleClick") << int(QSystemTrayIcon::DoubleClick) << false;
    QTest::newRow("MiddleClick") << int(QSystemTrayIcon::MiddleClick) << false;
    QTest::newRow("Context") << int(QSystemTrayIcon::Context) << false;
    QTest::newRow("Unknown") << int(QSystemTrayIcon::Unknown) << false;
}

void TestMainWindow::trayActivation()
{
    QFETCH(int, reason);
    QFETCH(bool, showsHidden);
    const auto activation = QSystemTrayIcon::ActivationReason(reason);

    // The test emits the tray's activated signal itself, so the window's slot runs without any
    // real tray interaction.
    emit trayIcon()->activated(activation);
    QCOMPARE(window->isVisible(), showsHidden);

    // No activation ever hides the window.
    window->show();
    emit trayIcon()->activated(activation);
    QVERIFY(window->isVisible());
}

// The trigger is queued with a zero-time timer, so it runs inside the loop that runEventLoop
// starts. Quit must end that loop with 0, not the deadline's 1.
void TestMainWindow::quitEndsTheEventLoopWithZero()
{
    QAction *quit = trayAction("Quit");
    QVERIFY(quit);
    QTimer::singleShot(0, quit, &QAction::trigger);
    QCOMPARE(runEventLoop(), 0);
}

void TestMainWindow::closeWithoutTrayEndsTheProgram()
{
    // Closing to the tray only happens where a tray exists. Here the close must end the
    // application instead.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        QSKIP("a system tray is available here; tst_trayclose covers closing to the tray");
    window->show();
    QTimer::singleShot(0, window.get(), &QWidget::close);
    QCOMPARE(runEventLoop(), 0);
    QVERIFY(!window->isVisible());
    QVERIFY(!QApplication::activeModalWidget()); // no notice about a tray that is not there
}

// After useKeyOutput, each button slot must send its key as a press (keyUp false) and then a
// release (keyUp true), in click order.
void TestMainWindow::keysGoToTheKeyOutputAsPressAndRelease()
{
    RecordingKeyOutput keys;
    window->useKeyOutput(&keys);
    window->onSendVKLeftButtonClicked();
    window->onSendVKNextTrackButtonClicked();
    window->onSendVKPrevTrackButtonClicked();
    window->onSendVKRightButtonClicked();
    const QList<QPair<int, bool>> expected{
        {platform::VirtualKeyLeft, false},           {platform::VirtualKeyLeft, true},
        {platform::VirtualKeyMediaNextTrack, false}, {platform::VirtualKeyMediaNextTrack, true},
        {platform::VirtualKeyMediaPrevTrack, false}, {platform::VirtualKeyMediaPrevTrack, true},
        {platform::VirtualKeyRight, false},          {platform::VirtualKeyRight, true},
    };
    QCOMPARE(keys.sent, expected);
    window.reset(); // before the key output it uses
}

// setProblem takes a text and whether retrying can help. True shows both the tray's Retry and the
// window's button. False hides them while the text stays. An empty text hides the problem label.
void TestMainWindow::keyProblemIsShownWithRetry()
{
    RecordingKeyOutput keys;
    window->useKeyOutput(&keys);
    QAction *retry = trayAction("Retry");
    QVERIFY(retry);
    QVERIFY(!retry->isVisible());
    // The keyProblem label does not exist until a problem is first set.
    QVERIFY(!window->findChild<QLabel *>("keyProblem"));

    const QString refused = "Keys are off: this desktop has no remote desktop portal. Log in to "
                            "an X11 session, or run the presentation program under XWayland.";
    keys.setProblem(refused, true);
    auto *problem = window->findChild<QLabel *>("keyProblem");
    QVERIFY(problem);
    QCOMPARE(problem->text(), refused);
    QVERIFY(!problem->isHidden());
    // The tooltip puts the key problem on its own line above the command status text.
    QCOMPARE(trayIcon()->toolTip(), refused + "\nNo command received yet");
    QVERIFY(retry->isVisible());
    retry->trigger();
    QCOMPARE(keys.retries, 1);
    auto *retryButton = window->findChild<QPushButton *>("keyRetryButton");
    QVERIFY(retryButton);
    QVERIFY(!retryButton->isHidden());
    // In the free column: clear of the picture, the host rows and each other, inside the window.
    window->show();
    // The window is shown first, so the label and button have their laid-out geometry when they
    // are compared.
    for (const QWidget *widget :
         {static_cast<QWidget *>(problem), static_cast<QWidget *>(retryButton)}) {
        QVERIFY(window->centralWidget()->rect().contains(widget->geometry()));
        for (const char *other : {"label_3", "layoutWidget", "layoutWidget1", "commandStatus"})
            QVERIFY(
                !widget->geometry().intersects(window->findChild<QWidget *>(other)->geometry()));
    }
    QVERIFY(!retryButton->geometry().intersects(problem->geometry()));
    retryButton->click();
    QCOMPARE(keys.retries, 2);

    // Waiting for the person's answer: said, but nothing to retry yet.
    keys.setProblem("Keys are off until you allow remote interaction", false);
    // The retry button hides as well, while the label goes on showing the new text.
    QVERIFY(!retry->isVisible());
    QVERIFY(retryButton->isHidden());

    // An empty problem hides the label and Retry, and the tooltip goes back to the command status
    // alone.
    keys.setProblem(QString(), false);
    QVERIFY(problem->isHidden());
    QVERIFY(!retry->isVisible());
    QCOMPARE(trayIcon()->toolTip(), QString("No command received yet"));
    // The window is reset here, before keys, which lives on this function's stack, is destroyed.
    window.reset();
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
