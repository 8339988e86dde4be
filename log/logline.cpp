/*
 * Escapes text for the log one code point at a time. codePointAt joins a valid surrogate pair into
 * one code point and leaves a lone surrogate as its own unit. escapedForLog picks the escape from
 * that code point's Unicode category. appendEscaped writes a backslash, the prefix letter and
 * upper-case hex padded to the digits asked. logLine adds the line feed and hands the whole line
 * to the debugger output in one call.
 */
#include "logline.h"

#include "platform/debugoutput.h"

namespace {

void appendEscaped(QString &out, char32_t code, int digits, char prefix)
{
    out += QLatin1Char('\\');
    out += QLatin1Char(prefix);
    out += QString::number(code, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// The code point starting at `index`; a surrogate without its partner stands for itself.
char32_t codePointAt(const QString &text, int index, int &units)
{
    const QChar first = text.at(index);
    if (first.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate()) {
        units = 2;
        return QChar::surrogateToUcs4(first, text.at(index + 1));
    }
    units = 1;
    return first.unicode();
}

} // namespace

QString escapedForLog(const QString &text)
{
    QString line;
    line.reserve(text.size() + 1);
    // codePointAt sets units on each turn, so a valid pair such as U+1F600 advances i by 2.
    for (int i = 0, units = 1; i < text.size(); i += units) {
        const char32_t code = codePointAt(text, i, units);
        switch (QChar::category(code)) {
        case QChar::Other_Control: // C0, DEL and C1, all below U+0100
            appendEscaped(line, code, 2, 'x');
            break;
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            if (code > 0xFFFF)
                appendEscaped(line, code, 8, 'U');
            else
                appendEscaped(line, code, 4, 'u');
            break;
        default:
            // Copies the original one or two units, so a valid pair stays intact.
            line.append(text.constData() + i, units);
            break;
        }
    }
    return line;
}

void logLine(const QString &text)
{
    const QString line = escapedForLog(text) + QLatin1Char('\n');
    platform::outputDebugString(reinterpret_cast<const char16_t *>(line.utf16()));
}
