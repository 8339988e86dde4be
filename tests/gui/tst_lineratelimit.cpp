// The limit on datagram log lines: a burst at once, then a steady rate, and every line it holds
// back counted.
#include "log/lineratelimit.h"

#include <QtTest>

#include <chrono>

using namespace std::chrono_literals;
using Clock = LineRateLimit::Clock;

class TestLineRateLimit : public QObject
{
    Q_OBJECT

private slots:
    void burstThenSteadyRate_data();
    void burstThenSteadyRate();
    void heldBackLinesAreCountedOnce();
    void tellsWhenTheNextLineMayGo();
};

void TestLineRateLimit::burstThenSteadyRate_data()
{
    QTest::addColumn<int>("perSecond");
    QTest::addColumn<int>("burst");
    QTest::addColumn<int>("linesPerMillisecond"); // offered load
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("passed");

    // burst + perSecond * seconds pass, whatever the load beyond that.
    QTest::newRow("flood, 5/s, burst 20, 10 s") << 5 << 20 << 10 << 10 << 20 + 50;
    QTest::newRow("flood, 5/s, burst 1, 3 s") << 5 << 1 << 3 << 3 << 1 + 15;
    QTest::newRow("flood, 100/s, burst 10, 2 s") << 100 << 10 << 1 << 2 << 10 + 200;
}

void TestLineRateLimit::burstThenSteadyRate()
{
    QFETCH(int, perSecond);
    QFETCH(int, burst);
    QFETCH(int, linesPerMillisecond);
    QFETCH(int, seconds);
    QFETCH(int, passed);

    LineRateLimit limit(perSecond, burst);
    const Clock::time_point start = Clock::now();
    int through = 0;
    int offered = 0;
    for (int ms = 0; ms < seconds * 1000; ++ms) {
        for (int i = 0; i < linesPerMillisecond; ++i, ++offered)
            through += limit.tryTake(start + std::chrono::milliseconds(ms)) ? 1 : 0;
    }
    // The last interval of the run may or may not have refilled yet.
    QVERIFY2(through == passed || through == passed - 1, qPrintable(QString::number(through)));
    QCOMPARE(limit.takeHeldBack(), offered - through);
}

void TestLineRateLimit::heldBackLinesAreCountedOnce()
{
    LineRateLimit limit(5, 2);
    const Clock::time_point now = Clock::now();
    QVERIFY(limit.tryTake(now));
    QVERIFY(limit.tryTake(now));
    QVERIFY(!limit.tryTake(now));
    QVERIFY(!limit.tryTake(now + 100ms));
    QCOMPARE(limit.takeHeldBack(), 2);
    QCOMPARE(limit.takeHeldBack(), 0);
    // A slow sender is never held back: one line every 200 ms is the sustained rate.
    for (int i = 1; i <= 50; ++i)
        QVERIFY(limit.tryTake(now + i * 200ms));
    QCOMPARE(limit.takeHeldBack(), 0);
}

void TestLineRateLimit::tellsWhenTheNextLineMayGo()
{
    LineRateLimit limit(4, 3);
    const Clock::time_point now = Clock::now();
    QCOMPARE(limit.untilNextLine(now), Clock::duration::zero());
    for (int i = 0; i < 3; ++i)
        QVERIFY(limit.tryTake(now));
    const Clock::duration wait = limit.untilNextLine(now);
    QCOMPARE(std::chrono::duration_cast<std::chrono::milliseconds>(wait), 250ms);
    QVERIFY(!limit.tryTake(now + wait - 1ms));
    QVERIFY(limit.tryTake(now + wait));
}

QTEST_APPLESS_MAIN(TestLineRateLimit)
#include "tst_lineratelimit.moc"
