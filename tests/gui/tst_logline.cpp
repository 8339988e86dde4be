// logLine writes one line per call: control and invisible format characters that a datagram may
// carry are escaped, everything printable stands as it is.
#include "debugcapture.h"
#include "log/logline.h"

#include <QtTest>

// Each row of the table is run through logLine, and the test compares the exact text that
// DebugCapture gathered, trailing newline included.
class TestLogLine : public QObject
{
    Q_OBJECT

private slots:
    void escapesControlCharacters_data();
    void escapesControlCharacters();
};

void TestLogLine::escapesControlCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");

    QTest::newRow("plain") << "Service started"
                           << "Service started\n";
    QTest::newRow("empty") << ""
                           << "\n";
    QTest::newRow("backslash stays") << "a\\x41\\b"
                                     << "a\\x41\\b\n";
    QTest::newRow("line breaks and tab") << "a\r\nb\tc"
                                         << "a\\x0D\\x0Ab\\x09c\n";
    // QChar(0) is built explicitly because a plain string literal would end at the NUL and lose
    // the zero character.
    QTest::newRow("zero") << QString(QChar(0)) + "x"
                          << "\\x00x\n";
    QTest::newRow("escape sequence") << "\x1b[31mred"
                                     << "\\x1B[31mred\n";
    QTest::newRow("unit separator, last C0") << "\x1f"
                                             << "\\x1F\n";
    // DEL and the rows around 0x9F and 0xA0 fix both edges of the escaped ranges: 0x7F and 0x9F
    // are escaped, while 0xA0 is kept.
    QTest::newRow("DEL") << "\x7f"
                         << "\\x7F\n";
    QTest::newRow("C1 next line and CSI") << QString(QChar(0x85)) + QChar(0x9B) << "\\x85\\x9B\n";
    QTest::newRow("last C1") << QString(QChar(0x9F)) << "\\x9F\n";
    QTest::newRow("no-break space, first after C1")
        << QString(QChar(0xA0)) << QString(QChar(0xA0)) + "\n";
    QTest::newRow("line and paragraph separators")
        << QString(QChar(0x2028)) + "|" + QChar(0x2029) << "\\u2028|\\u2029\n";
    // Invisible format characters would let a line read differently from what came in.
    QTest::newRow("bidi override reversing the rest")
        << QString::fromUtf8("VK_LEFT\u202Ethgir") << "VK_LEFT\\u202Ethgir\n";
    QTest::newRow("bidi embeddings, pop, isolates")
        << QString::fromUtf8("\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069")
        << "\\u202A\\u202B\\u202C\\u202D\\u2066\\u2067\\u2068\\u2069\n";
    QTest::newRow("zero-width, marks, word joiner, invisible operators")
        << QString::fromUtf8("a\u200Bb\u200C\u200D\u200E\u200F\u2060\u2062\u2064\u061C")
        << "a\\u200Bb\\u200C\\u200D\\u200E\\u200F\\u2060\\u2062\\u2064\\u061C\n";
    QTest::newRow("byte order mark and soft hyphen")
        << QChar(0xFEFF) + QString::fromUtf8("x\u00ADy\uFEFF") << "\\uFEFFx\\u00ADy\\uFEFF\n";
    QTest::newRow("tags above the BMP") << QString::fromUcs4(U"\U000E0001\U000E0041\U000E007F")
                                        << "\\U000E0001\\U000E0041\\U000E007F\n";
    QTest::newRow("printable text above the BMP stays")
        << QString::fromUcs4(U"\U0001F600 \U00010400")
        << QString::fromUcs4(U"\U0001F600 \U00010400\n");
    QTest::newRow("lone high and low surrogates, a reversed pair")
        << QString(QChar(0xD83D)) + "x" + QChar(0xDE00) + "|" + QChar(0xDE00) + QChar(0xD83D)
        << "\\uD83Dx\\uDE00|\\uDE00\\uD83D\n";
    // A high surrogate as the last unit has no low unit after it, so it is escaped like any other
    // lone half.
    QTest::newRow("high surrogate at the end") << "x" + QString(QChar(0xDBFF)) << "x\\uDBFF\n";
    // Within the ANSI code page, which is what a Windows debug-output listener gets.
    QTest::newRow("non-ASCII text") << QString::fromUtf8("Präsentation – Folie 2")
                                    << QString::fromUtf8("Präsentation – Folie 2\n");
}

// The capture exists before logLine runs so that it gathers what the call writes. Its std::string
// is read back as UTF-8 by QString::fromStdString, so the non-ASCII rows compare as text.
void TestLogLine::escapesControlCharacters()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    DebugCapture capture;
    logLine(text);
    QCOMPARE(QString::fromStdString(capture.text()), written);
}

// No application object is created for this test.
QTEST_APPLESS_MAIN(TestLogLine)
#include "tst_logline.moc"
