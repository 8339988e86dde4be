// What the window and the tray entry say about the commands taken in: the names and senders,
// and how a flood of commands is coalesced into a few changes.
#include "mainwindow/commandstatus.h"

#include <QSignalSpy>
#include <QtTest>

#include <thread>

using remoteCommands::Command;

namespace {

constexpr std::uint32_t Address = (192u << 24) | (168u << 16) | (100u << 8) | 123u;

} // namespace

class TestCommandStatus : public QObject
{
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void floodIsCoalescedAndTheLatestWins();
    void notReceivingStaysWhateverComes();
    void postsFromAnotherThreadQueueOneEventForTheLast();
};

void TestCommandStatus::texts_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("fromPhonePage");
    QTest::addColumn<QString>("line");

    QTest::newRow("left") << int(Command::Left) << false
                          << "Last command: Previous, from 192.168.100.123 at 10:42:07";
    QTest::newRow("right") << int(Command::Right) << false
                           << "Last command: Next, from 192.168.100.123 at 10:42:07";
    QTest::newRow("previous track") << int(Command::PrevTrack) << false
                                    << "Last command: Previous Track, from 192.168.100.123 at "
                                       "10:42:07";
    QTest::newRow("next track from the phone page")
        << int(Command::NextTrack) << true
        << "Last command: Next Track, from the phone page at 10:42:07";
    QTest::newRow("black screen from the phone page")
        << int(Command::BlackScreen) << true
        << "Last command: Black screen, from the phone page at 10:42:07";
}

void TestCommandStatus::texts()
{
    QFETCH(int, command);
    QFETCH(bool, fromPhonePage);
    QFETCH(QString, line);

    CommandStatus status;
    QCOMPARE(status.line(), QString("No command received yet"));
    QCOMPARE(status.lines(), QString("No command received yet"));
    status.record(Command(command), fromPhonePage ? std::nullopt : std::optional(Address),
                  QTime(10, 42, 7));
    QCOMPARE(status.line(), line);
    QCOMPARE(status.lines(), QString(line).replace(", from", "\nfrom").replace(" at ", "\nat "));
}

void TestCommandStatus::floodIsCoalescedAndTheLatestWins()
{
    CommandStatus status(nullptr, std::chrono::milliseconds(100));
    QSignalSpy changes(&status, &CommandStatus::changed);

    // The first command after a quiet spell shows at once.
    status.record(Command::Left, Address, QTime(10, 0, 0));
    QCOMPARE(changes.count(), 1);
    QVERIFY(status.line().startsWith("Last command: Previous,"));

    // A flood within the interval changes nothing until the interval ends, then shows its last.
    for (int i = 0; i < 10000; ++i)
        status.record(i % 2 ? Command::Right : Command::PrevTrack, Address + 1 + i % 7,
                      QTime(10, 0, 1));
    status.record(Command::NextTrack, std::nullopt, QTime(10, 0, 2));
    QCOMPARE(changes.count(), 1);
    QVERIFY(status.line().startsWith("Last command: Previous,"));
    QVERIFY(changes.wait(10000));
    QCOMPARE(changes.count(), 2);
    QCOMPARE(status.line(), QString("Last command: Next Track, from the phone page at 10:00:02"));

    // The interval that follows holds nothing back: it passes without a change.
    QVERIFY(!changes.wait(500));
    QCOMPARE(changes.count(), 2);
    status.record(Command::Right, Address, QTime(10, 0, 3));
    QCOMPARE(changes.count(), 3);
    QCOMPARE(status.line(), QString("Last command: Next, from 192.168.100.123 at 10:00:03"));
}

void TestCommandStatus::notReceivingStaysWhateverComes()
{
    CommandStatus status;
    QSignalSpy changes(&status, &CommandStatus::changed);
    status.setNotReceiving("Not receiving: UDP port 19617 is in use");
    QCOMPARE(changes.count(), 1);
    status.record(Command::Right, Address, QTime(10, 0, 0));
    QCOMPARE(status.line(), QString("Not receiving: UDP port 19617 is in use"));
    QCOMPARE(status.lines(), QString("Not receiving: UDP port 19617 is in use"));
}

void TestCommandStatus::postsFromAnotherThreadQueueOneEventForTheLast()
{
    CommandStatus status;
    QSignalSpy changes(&status, &CommandStatus::changed);
    std::thread processing([&status] {
        for (int i = 0; i < 100000; ++i)
            status.post(Command::Right, Address, QTime(10, 0, i % 60));
        status.post(Command::NextTrack, std::nullopt, QTime(11, 0, 0));
    });
    processing.join();
    QCOMPARE(changes.count(), 0); // nothing is recorded off the status's own thread

    // One event waits, and it carries the last command: one event per post would show the first
    // at once and hold back the rest for the interval.
    QCoreApplication::processEvents();
    QCOMPARE(changes.count(), 1);
    QCOMPARE(status.line(), QString("Last command: Next Track, from the phone page at 11:00:00"));
}

QTEST_MAIN(TestCommandStatus)
#include "tst_commandstatus.moc"
