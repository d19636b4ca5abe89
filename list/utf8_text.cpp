/*
 * Decodes UTF-8 bytes to a QString, keeping a leading byte order mark as U+FEFF.
 */
#include "glyphane/utf8_text.h"

#include <QStringDecoder>

QString TextFromUtf8(const std::string& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}
