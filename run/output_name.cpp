#include "glyphane/output_name.h"

#include "glyphane/utf8_text.h"

QString MakeOutputName(const std::string& imagePath)
{
    return TextFromUtf8(imagePath) + QLatin1String(kOutputSuffix);
}

QString MakeJpegOutputName(const std::string& imagePath)
{
    return TextFromUtf8(imagePath) + QLatin1String(kJpegOutputSuffix);
}
