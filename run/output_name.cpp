#include "glyphane/output_name.h"

#include "glyphane/utf8_text.h"

QString MakeOutputName(const std::string& imagePath)
{
    return TextFromUtf8(imagePath) + QLatin1String(kOutputSuffix);
}

QString OutputNameOf(const ImageTextPair& pair)
{
    return pair.outputPath.empty() ? MakeOutputName(pair.imagePath) : TextFromUtf8(pair.outputPath);
}
