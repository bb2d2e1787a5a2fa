#pragma once
// How GoogleTest prints Qt's text types in a failure: as quoted text, with line breaks, tabs and
// other control characters written as escapes. Every test source includes this first (CMake
// passes it with -include), so each value prints the same way everywhere.
#include <QString>
#include <QStringView>
#include <ostream>

inline void PrintTo(QStringView text, std::ostream* os) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'"':
            out += QLatin1String("\\\"");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                out += QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QChar(u'0'));
            else out += c;
        }
    }
    out += u'"';
    *os << out.toStdString();
}

inline void PrintTo(const QString& text, std::ostream* os) {
    PrintTo(QStringView(text), os);
}
