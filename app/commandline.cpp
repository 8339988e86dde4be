/*
 * Turns the application's arguments into a CommandLine: a bare --phone-page is rewritten to carry
 * the default port, QCommandLineParser reads the two options, and the port is checked last.
 * --phone-page-preview alone implies the phone page on the default port; an unusable port fills
 * error and leaves phonePagePort empty.
 */
#include "commandline.h"

#include "phonepage/server.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace {
const QString PhonePage = QStringLiteral("phone-page");
const QString PhonePagePreview = QStringLiteral("phone-page-preview");
} // namespace

CommandLine parseCommandLine(QStringList arguments)
{
    // The parser knows options that always or never take a value; a bare --phone-page stands
    // for the default port.
    const QString bare = QStringLiteral("--") + PhonePage;
    // arguments is a copy, so the caller's list is untouched; only the exact bare form is
    // rewritten, never --phone-page=PORT.
    for (QString &argument : arguments) {
        if (argument == bare)
            argument += QStringLiteral("=%1").arg(phonePage::DefaultPort);
    }

    QCommandLineParser parser;
    parser.addOption(QCommandLineOption(
        PhonePage,
        QStringLiteral("Serve the phone page on the LAN, on TCP port <port> (default %1).")
            .arg(phonePage::DefaultPort),
        QStringLiteral("port")));
    parser.addOption(QCommandLineOption(
        PhonePagePreview, QStringLiteral("Show a picture of the PC's screen on the phone page "
                                         "(sent over the LAN unencrypted).")));
    CommandLine result;
    // Unknown options were always ignored; they still are.
    parser.parse(arguments);
    result.phonePagePreview = parser.isSet(PhonePagePreview);
    if (result.phonePagePreview && !parser.isSet(PhonePage)) {
        result.phonePagePort = phonePage::DefaultPort;
        return result;
    }
    if (!parser.isSet(PhonePage))
        return result;
    bool valid = false;
    const uint port = parser.value(PhonePage).toUInt(&valid);
    // toUInt rejects signs and non-digits; "0" and "70000" parse but fall outside 1..65535, so
    // they become errors too.
    if (!valid || port == 0 || port > 65535) {
        result.error = QStringLiteral("--phone-page: not a TCP port: ") + parser.value(PhonePage);
        return result;
    }
    result.phonePagePort = static_cast<std::uint16_t>(port);
    return result;
}
