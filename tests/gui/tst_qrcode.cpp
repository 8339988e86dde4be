// The phone page's QR code, drawn for displays of several scales.
#include "mainwindow/qrcode.h"

#include <QtTest>

class TestQrCode : public QObject
{
    Q_OBJECT

private slots:
    void drawnForTheDisplaysPixels_data();
    void drawnForTheDisplaysPixels();
};

void TestQrCode::drawnForTheDisplaysPixels_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("100 %") << 1.0;
    QTest::newRow("125 %") << 1.25;
    QTest::newRow("150 %") << 1.5;
    QTest::newRow("200 %") << 2.0;
}

void TestQrCode::drawnForTheDisplaysPixels()
{
    QFETCH(qreal, ratio);
    constexpr int MaxSide = 190;
    const QString address = "http://192.168.100.123:19619/0123456789abcdef0123456789abcdef/";
    const QPixmap code = qrCodePixmap(address, MaxSide, ratio);
    QCOMPARE(code.devicePixelRatio(), ratio);
    // As large on screen at every scale, up to one module's rounding; within its room.
    const qreal side = code.width() / ratio;
    QVERIFY2(side <= MaxSide && side > MaxSide * 0.85, qPrintable(QString::number(side)));
    // Every display pixel black or white: whole pixels per module, nothing smoothed.
    const QImage image = code.toImage();
    QCOMPARE(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QVERIFY(image.pixel(x, y) == qRgb(0, 0, 0) || image.pixel(x, y) == qRgb(255, 255, 255));
    // At least as many display pixels per module as the scale gives: not a picture for 100 %
    // stretched by the painter.
    QVERIFY(code.width() >= ratio * qrCodePixmap(address, MaxSide, 1.0).width());
}

QTEST_MAIN(TestQrCode)
#include "tst_qrcode.moc"
