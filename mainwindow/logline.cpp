#include "logline.h"

#include "platform/debugoutput.h"

namespace {

void appendEscaped(QString &out, char16_t unit, int digits, char prefix)
{
    out += QLatin1Char('\\');
    out += QLatin1Char(prefix);
    out += QString::number(unit, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

} // namespace

void logLine(const QString &text)
{
    QString line;
    line.reserve(text.size() + 1);
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F))
            appendEscaped(line, unit, 2, 'x');
        else if (unit == 0x2028 || unit == 0x2029)
            appendEscaped(line, unit, 4, 'u');
        else
            line += c;
    }
    line += QLatin1Char('\n');
    platform::outputDebugString(reinterpret_cast<const char16_t *>(line.utf16()));
}
