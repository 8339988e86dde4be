// The receiving side with real datagrams on loopback: what reaches the key signals, in which
// order, and what is logged. Binds the command port, so it runs in a network namespace.
#include "debugcapture.h"
#include "mainwindow/mainwindow.h"
#include "net/protocol.h"
#include "platform/hostlookup.h"
#include "platform/udpsocket.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSysInfo>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// An open UDP socket of the test's own.
platform::UdpSocket openSocket()
{
    platform::UdpSocket socket;
    const platform::SystemError error = socket.open();
    // Any failure here ends the whole run through qFatal, since no test can do without the socket.
    if (error)
        qFatal("cannot open a UDP socket: %s", error.message().c_str());
    return socket;
}

int occurrences(const std::string &text, const std::string &part)
{
    int count = 0;
    // Overlapping matches count too: the search resumes one byte past each hit, so "aa" is found
    // twice in "aaa".
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The lines the program itself writes at start-up and when receiving starts or stops.
QStringList programLines(const std::string &log)
{
    QStringList lines;
    const QStringList prefixes = {"Processing thread", "Receiver", "Host name", "IP address",
                                  "Service"};
    // A line is kept once when it starts with any prefix, because of the break. The empty piece
    // after the final newline matches none and drops out, as do datagram texts logged on lines of
    // their own.
    for (const QString &line : QString::fromStdString(log).split('\n')) {
        for (const QString &prefix : prefixes) {
            if (line.startsWith(prefix)) {
                lines << line;
                break;
            }
        }
    }
    return lines;
}

// The four texts that fire key signals; commandMatching shows that only an exact match counts.
const QByteArray Left = "RemoteCommand-SendKey-VK_LEFT";
const QByteArray Right = "RemoteCommand-SendKey-VK_RIGHT";
const QByteArray PrevTrack = "RemoteCommand-SendKey-VK_PREV_TRACK";
const QByteArray NextTrack = "RemoteCommand-SendKey-VK_NEXT_TRACK";

} // namespace

class TestReceiving : public QObject
{
    Q_OBJECT

private slots:
    // One sender socket serves every test and is closed after the last.
    void initTestCase() { sender = openSocket(); }
    void cleanupTestCase() { sender.close(); }
    // A fresh capture per test, made before the window, so each test's log checks see only its own
    // window's lines, start-up included.
    void init() { capture.reset(new DebugCapture); }
    void cleanup()
    {
        // The window is destroyed while the capture still exists. Keys and texts are emptied
        // because they live in this object, which outlives each test.
        window.reset();
        capture.reset();
        keys.clear();
        texts.clear();
    }

    void commandMatching_data();
    void commandMatching();
    void burstKeepsOrderAndRepeats();
    void startUpLinesFieldsAndBeacon();
    void datagramTextStaysOneLogLine();
    void floodOfDatagramLinesIsSummedUp();
    void switchingOffLogsServiceStoppedAtOnce();
    void closingWhileReceivingLogsNoStop();
    void commandPortTaken();
    void lastCommandAndSenderInWindowAndTray();

private:
    // Builds the window and waits until its receive loop runs.
    void startWindow();
    void send(const QByteArray &payload);

    std::unique_ptr<DebugCapture> capture;
    std::unique_ptr<MainWindow> window;
    platform::UdpSocket sender;
    QStringList keys;  // key signals, in the order they reached the GUI thread
    QStringList texts; // bufferReceived texts, likewise
};

void TestReceiving::startWindow()
{
    window.reset(new MainWindow(nullptr));
    // The spy is attached only after construction, so receiverStarted must come later, from the
    // event loop that wait() runs.
    QSignalSpy started(window.get(), SIGNAL(receiverStarted()));
    // With this object as context, each lambda runs in the test's thread, and the connection ends
    // when the window is reset.
    connect(window.get(), &MainWindow::signalSendVKLeft, this, [this] { keys << "left"; });
    connect(window.get(), &MainWindow::signalSendVKRight, this, [this] { keys << "right"; });
    connect(window.get(), &MainWindow::signalSendVKPrevTrack, this, [this] { keys << "prev"; });
    connect(window.get(), &MainWindow::signalSendVKNextTrack, this, [this] { keys << "next"; });
    connect(window.get(), &MainWindow::bufferReceived, this,
            [this](const QString &text) { texts << text; });
    QVERIFY(started.wait(10000));
}

void TestReceiving::send(const QByteArray &payload)
{
    // sendDatagram returns a truthy error on failure, hence the negation. The target is the
    // receiver's command port on loopback.
    QVERIFY(!platform::sendDatagram(sender.handle(), "127.0.0.1", remoteCommands::ReceivePort,
                                    payload.constData(), payload.size()));
}

void TestReceiving::commandMatching_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key"); // empty: no key signal

    QTest::newRow("left") << Left << QString(Left) << "left";
    QTest::newRow("right") << Right << QString(Right) << "right";
    QTest::newRow("previous track") << PrevTrack << QString(PrevTrack) << "prev";
    QTest::newRow("next track") << NextTrack << QString(NextTrack) << "next";
    // Bytes after the first zero byte are cut before matching and before bufferReceived, so the
    // text is Left and the key fires.
    QTest::newRow("text ends at the first zero byte")
        << QByteArray(Left + QByteArray(1, '\0') + "garbage") << QString(Left) << "left";
    // Matching is exact: a trailing line feed, a leading blank or another letter case still
    // reaches bufferReceived unchanged, but no key fires.
    QTest::newRow("trailing line feed") << QByteArray(Right + "\n") << QString(Right + "\n") << "";
    QTest::newRow("leading blank") << QByteArray(" " + Right) << QString(" " + Right) << "";
    QTest::newRow("other letter case") << Right.toLower() << QString(Right.toLower()) << "";
    QTest::newRow("prefix only") << QByteArray("RemoteCommand-SendKey-VK_")
                                 << "RemoteCommand-SendKey-VK_"
                                 << "";
    // Even an empty datagram gives one bufferReceived, with empty text.
    QTest::newRow("empty datagram") << QByteArray() << ""
                                    << "";
    // Padded with 'x' to exactly DatagramCapacity bytes, so no zero byte fits. All of it is still
    // reported as text, but it is longer than Left and fires no key.
    const QByteArray full = Left.leftJustified(remoteCommands::DatagramCapacity, 'x');
    QTest::newRow("512 bytes, no zero byte") << full << QString(full) << "";
    // The text arrives decoded as UTF-8.
    QTest::newRow("UTF-8 text") << QByteArray("Folie \xE2\x96\xB6 weiter")
                                << QString::fromUtf8("Folie \xE2\x96\xB6 weiter") << "";
}

void TestReceiving::commandMatching()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, text);
    QFETCH(QString, key);

    startWindow();
    send(payload);
    // Handled in order, so once the marker's signal is in, the datagram before it is done.
    send(NextTrack);

    // For the "left" row the expected keys are "left", "next". For a row with no key they are only
    // "next", so a wrongly fired key would show up before the marker.
    QStringList expected;
    if (!key.isEmpty())
        expected << key;
    expected << "next";
    // QTRY polls and runs the event loop until the lists match or 10 s pass, so queued key signals
    // get delivered.
    QTRY_COMPARE_WITH_TIMEOUT(keys, expected, 10000);
    QCOMPARE(texts, QStringList() << text << QString(NextTrack));
}

void TestReceiving::burstKeepsOrderAndRepeats()
{
    startWindow();
    // Ten datagrams back to back, with repeats and one unknown text. The nine known ones must each
    // give a signal, none merged or reordered, and texts must hold all ten, "noise" included.
    const QList<QByteArray> burst = {Right,   Right,     Left,      Right,     Right,
                                     "noise", PrevTrack, NextTrack, NextTrack, Right};
    for (const QByteArray &payload : burst)
        send(payload);

    const QStringList expected = {"right", "right", "left", "right", "right",
                                  "prev",  "next",  "next", "right"};
    QTRY_COMPARE_WITH_TIMEOUT(keys, expected, 10000);
    QStringList sent;
    for (const QByteArray &payload : burst)
        sent << QString(payload);
    QCOMPARE(texts, sent);
}

void TestReceiving::startUpLinesFieldsAndBeacon()
{
    startWindow();
    const std::string hostName = QSysInfo::machineHostName().toStdString();
    // The test's namespace has loopback alone: no route for a beacon, so no address, and the
    // line says why in the system's words.
    QVERIFY(window->findChild<QLineEdit *>("theHostIPAdressEdit")->text().isEmpty());
    // The host-name field shows the machine's own host name, even with no address found.
    QCOMPARE(window->findChild<QLineEdit *>("theHostNameEdit")->text().toStdString(), hostName);
    std::string address;
    platform::SystemError reason;
    // Asking for the address again gives the system's reason, which the start-up log must quote
    // word for word.
    QVERIFY(!platform::broadcastSourceAddress(remoteCommands::BeaconPort, &address, &reason));
    QVERIFY(reason);

    // "Service started" is the last of the start-up lines, so waiting for it means all of them are
    // in.
    QTRY_VERIFY_WITH_TIMEOUT(capture->text().find("Service started\n") != std::string::npos, 10000);
    const QStringList expected = {
        "Processing thread started", "Receiver initialized",
        "Host name: " + QString::fromStdString(hostName),
        "IP address: none (" + QString::fromStdString(reason.message()) + ")", "Service started"};
    QCOMPARE(programLines(capture->text()), expected);

    // Only the window's direct child timers are counted. Exactly one must exist, running at 1000
    // ms, even though no address was found.
    const auto timers = window->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(timers.size(), 1);
    QVERIFY(timers[0]->isActive());
    QCOMPARE(timers[0]->interval(), 1000);
}

void TestReceiving::datagramTextStaysOneLogLine()
{
    startWindow();
    // The datagram holds CR LF, a copy of the stop line, an escape sequence, a literal backslash
    // and n, and the bytes C2 85. All of it must still be logged as a single line.
    send("Next\r\nService stopped\x1b[2J\\n\xC2\x85"
         "end");
    send(NextTrack);
    QTRY_COMPARE_WITH_TIMEOUT(texts.size(), 2, 10000);
    // The log may lag the signals, so the test also waits for the marker's own log line.
    QTRY_VERIFY_WITH_TIMEOUT(capture->text().find(NextTrack.toStdString()) != std::string::npos,
                             10000);
    const std::string log = capture->text();
    // CR, LF and ESC become upper-case \x escapes. The literal backslash and n stay as they are,
    // and C2 85 appears as one \x85.
    QVERIFY2(log.find("\nNext\\x0D\\x0AService stopped\\x1B[2J\\n\\x85end\n") != std::string::npos,
             log.c_str());
    // The only "Service stopped" is the escaped one inside the datagram's line, so receiving was
    // never really stopped.
    QCOMPARE(occurrences(log, "Service stopped"), 1);
}

void TestReceiving::floodOfDatagramLinesIsSummedUp()
{
    startWindow();
    constexpr int Sent = 100;
    for (int i = 0; i < Sent; ++i)
        send("junk " + QByteArray::number(i));
    QTRY_COMPARE_WITH_TIMEOUT(texts.size(), Sent, 10000);

    // Once a line may be written again, one line sums up the rest, with nothing sent after.
    const QRegularExpression summary("^(\\d+) datagram lines not logged$",
                                     QRegularExpression::MultilineOption);
    QTRY_VERIFY_WITH_TIMEOUT(summary.match(QString::fromStdString(capture->text())).hasMatch(),
                             10000);
    const std::string log = capture->text();
    // Each logged datagram begins a line, so counting "\njunk " counts those lines.
    const int logged = occurrences(log, "\njunk ");
    const int notLogged = summary.match(QString::fromStdString(log)).captured(1).toInt();
    // Each datagram is either logged or counted in the summary, none lost and none counted twice.
    // Fewer than 50 may be logged, so the limit must actually take effect.
    QCOMPARE(logged + notLogged, Sent);
    QVERIFY2(logged < Sent / 2, log.c_str());
    // The first ones make it, in order.
    QVERIFY(log.find("\njunk 0\njunk 1\njunk 2\n") != std::string::npos);
    // A single start line: the flood neither restarts the service nor repeats its start-up lines.
    QCOMPARE(occurrences(log, "Service started\n"), 1);
}

void TestReceiving::switchingOffLogsServiceStoppedAtOnce()
{
    startWindow();
    QTRY_VERIFY_WITH_TIMEOUT(capture->text().find("Service started\n") != std::string::npos, 10000);
    QSignalSpy stopped(window.get(), SIGNAL(receiverStopped()));
    window->onOnOffCheckBoxToggled(true); // the argument does not matter: receiving is on
    // Both are checked at once, without waiting: the stop signal and its log line come within the
    // call itself.
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(occurrences(capture->text(), "Service stopped\n"), 1);
}

void TestReceiving::closingWhileReceivingLogsNoStop()
{
    startWindow();
    send(Left);
    QTRY_COMPARE_WITH_TIMEOUT(keys, QStringList("left"), 10000);
    // Destroying the window while receiving ends receiving without a user's stop, and the log must
    // hold no "Service stopped" for it.
    window.reset();
    const std::string log = capture->text();
    QVERIFY(log.find("Service started\n") != std::string::npos);
    QCOMPARE(occurrences(log, "Service stopped"), 0);
}

void TestReceiving::commandPortTaken()
{
    const platform::UdpSocket squatter = openSocket();
    // bindAnyAddress returns a truthy error on failure, so this asserts the squatter now holds the
    // command port.
    QVERIFY(!platform::bindAnyAddress(squatter.handle(), remoteCommands::ReceivePort));

    // No startWindow: with the port taken, receiverStarted is not expected.
    window.reset(new MainWindow(nullptr));
    QVERIFY(window->findChild<QLineEdit *>("theHostIPAdressEdit")->text().isEmpty());
    QVERIFY(window->findChild<QLineEdit *>("theHostNameEdit")->text().isEmpty());
    const std::string log = capture->text();
    // The processing thread still starts, but nothing that follows a successful bind is logged.
    QCOMPARE(occurrences(log, "Processing thread started\n"), 1);
    QCOMPARE(occurrences(log, "Receiver initialized"), 0);
    QCOMPARE(occurrences(log, "Host name"), 0);
    // One line says why, in the system's words.
    const platform::UdpSocket latecomer = openSocket();
    // A second bind on the taken port gives a bind error whose message the window's log line is
    // compared against.
    const platform::SystemError reason =
        platform::bindAnyAddress(latecomer.handle(), remoteCommands::ReceivePort);
    QVERIFY(reason);
    QVERIFY(!reason.message().empty());
    QCOMPARE(
        occurrences(log, "Cannot receive commands on UDP port 19617: " + reason.message() + "\n"),
        1);
    // One "Cannot receive" line in all, not one per attempt.
    QCOMPARE(occurrences(log, "Cannot receive"), 1);
    // No beacon either.
    const auto timers = window->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(timers.size(), 1);
    // The timer exists but was never started.
    QVERIFY(!timers[0]->isActive());
    // A person sees it too.
    QCOMPARE(window->findChild<QSystemTrayIcon *>()->toolTip(),
             QString("Not receiving: UDP port 19617 is in use"));
}

void TestReceiving::lastCommandAndSenderInWindowAndTray()
{
    startWindow();
    const auto *status = window->findChild<QLabel *>("commandStatus");
    QVERIFY(status);
    const QSystemTrayIcon *tray = window->findChild<QSystemTrayIcon *>();
    QCOMPARE(status->text(), QString("No command received yet"));
    QCOMPARE(tray->toolTip(), QString("No command received yet"));

    // Noise is no command; the last command counts, from the address it came from.
    send("noise");
    send(Left);
    send(NextTrack);
    QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith("Last command: Next Track\n"), 10000);
    // The label has three lines: the command's name, "from" with the sender's address, and "at"
    // with an hh:mm:ss time.
    QCOMPARE(status->text().section('\n', 1, 1), QString("from 127.0.0.1"));
    QVERIFY(QRegularExpression("^at \\d\\d:\\d\\d:\\d\\d$")
                .match(status->text().section('\n', 2))
                .hasMatch());
    // The tooltip is the label's text on one line: the break before "from" becomes ", " and the
    // one before "at" a blank.
    QCOMPARE(tray->toolTip(), status->text().replace("\nfrom", ", from").replace("\nat", " at"));
    // Whole in its column, below the host-name row.
    QVERIFY(status->height() >= status->sizeHint().height());
    QVERIFY(status->y() > window->findChild<QWidget *>("layoutWidget")->geometry().bottom());
}

QTEST_MAIN(TestReceiving)
#include "tst_receiving.moc"
