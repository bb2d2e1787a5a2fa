#include "platform/text_codec.h"
#include "platform/ansi_codec.h"
#include <QStringDecoder>

QString DecodeProgramText(const QByteArray& bytes) {
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF")) view = view.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(view);
    if (!utf8.hasError()) return text;
    return DecodeAnsi(bytes.constData(), bytes.size());
}

QByteArray EncodeProgramText(const QString& text) { return text.toUtf8(); }
