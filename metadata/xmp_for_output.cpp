#include "metadata/xmp_for_output.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <vector>

// XMP is edited here as the XML it is, with Qt's stream reader and writer, and not
// through exiv2. exiv2 0.27 decodes a packet by registering every namespace it
// declares in two tables the whole process shares (XmpProperties' and the XMP
// toolkit's), which every later encoding walks: a file binding dc: to
// "urn:evil:dc/" rebinds dc: for every file after it, and an encoding walking
// exiv2's table while another thread's decoding adds a prefix to it crashes (two
// files binding one prefix to two namespaces, side by side). Holding every use
// under one lock and restoring the tables after each file does not work either:
// XmpProperties::unregisterNs puts exiv2's own table back, but the toolkit cannot
// forget a namespace, and refuses the next packet that binds the prefix otherwise
// ("Fatal namespace map problem"). The output only ever changes a few plain numbers,
// found by their namespace and name: the packet's tokens are copied, those values
// replaced, and nothing outside the packet is touched.

namespace {

const QString kRdf = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
const QString kXmpNote = QStringLiteral("http://ns.adobe.com/xmp/note/");

// Writers nest XMP a dozen elements deep at most (regions, edit histories); a packet
// nested far deeper is damage or an attack, and each level open costs the reader
// and the writer memory, however few bytes the packet takes.
constexpr qint64 kDeepestElement = 100;

// What the output makes true, by namespace and name.
struct OutputValues {
    QSize size;
    bool upright;

    std::optional<QString> Of(QStringView space, QStringView name) const
    {
        if (space == u"http://ns.adobe.com/tiff/1.0/") {
            if (upright && name == u"Orientation")
                return QStringLiteral("1");
            if (name == u"ImageWidth")
                return QString::number(size.width());
            if (name == u"ImageLength")
                return QString::number(size.height());
        } else if (space == u"http://ns.adobe.com/exif/1.0/") {
            if (name == u"PixelXDimension")
                return QString::number(size.width());
            if (name == u"PixelYDimension")
                return QString::number(size.height());
        }
        return std::nullopt;
    }
};

bool IsRdf(const QXmlStreamReader& xml, QStringView name)
{
    return xml.namespaceUri() == kRdf && xml.name() == name;
}

bool IsExtendedNote(QStringView space, QStringView name)
{
    return space == kXmpNote && name == u"HasExtendedXMP";
}

// Reads a packet from its bytes as they are, without a copy of them, decoded a few
// kilobytes at a time (QXmlStreamReader decodes a QByteArray given whole at once).
class PacketReader {
public:
    explicit PacketReader(const std::string& packet)
        : bytes_(QByteArray::fromRawData(packet.data(), static_cast<qsizetype>(packet.size()))), buffer_(&bytes_)
    {
        buffer_.open(QIODevice::ReadOnly);
        xml.setDevice(&buffer_);
    }

    // The next token; false at the end, or at an error (xml.hasError()), which a
    // nesting deeper than kDeepestElement is too.
    bool Next()
    {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth_ > kDeepestElement)
            xml.raiseError(QStringLiteral("nested too deep"));
        else if (token == QXmlStreamReader::EndElement)
            --depth_;
        return !xml.atEnd();
    }

    // Passes over the element that starts at the current token, to its end, its
    // nesting bounded as any other's.
    void Skip()
    {
        const qint64 depth = depth_;
        while (depth_ >= depth && Next()) {
        }
    }

    // The elements open, the current one among them.
    qint64 Depth() const { return depth_; }

    QXmlStreamReader xml;

private:
    QByteArray bytes_;
    QBuffer buffer_;
    qint64 depth_ = 0;
};

// Where the writer puts the packet: straight into the string the output keeps,
// rather than into a QByteArray copied into one.
class StringDevice : public QIODevice {
public:
    explicit StringDevice(std::string& bytes) : bytes_(bytes) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        bytes_.append(data, static_cast<std::size_t>(size));
        return size;
    }

private:
    std::string& bytes_;
};

bool WellFormed(const std::string& packet)
{
    PacketReader reader(packet);
    while (reader.Next()) {
    }
    return !reader.xml.hasError();
}

// Copies the reader's packet to the writer token by token, names as written (no
// prefix is chosen anew), with the output's values in place of the recorded ones.
class PacketCopy {
public:
    PacketCopy(QXmlStreamWriter& out, const OutputValues& values) : out_(out), values_(values) {}

    bool changed = false;
    bool dropExtendedNote = false;

    // Copies the current token.
    void Copy(PacketReader& in)
    {
        const QXmlStreamReader& xml = in.xml;
        switch (xml.tokenType()) {
        case QXmlStreamReader::StartDocument:
            if (xml.isStandaloneDocument())
                out_.writeStartDocument(xml.documentVersion().toString(), true);
            else if (!xml.documentVersion().isEmpty())
                out_.writeStartDocument(xml.documentVersion().toString());
            break;
        case QXmlStreamReader::StartElement:
            StartElement(in, {});
            break;
        case QXmlStreamReader::EndElement:
            EndElement();
            break;
        case QXmlStreamReader::Characters:
            Characters(xml);
            break;
        case QXmlStreamReader::Comment:
            out_.writeComment(xml.text().toString());
            break;
        case QXmlStreamReader::ProcessingInstruction:
            out_.writeProcessingInstruction(xml.processingInstructionTarget().toString(),
                                            xml.processingInstructionData().toString());
            break;
        case QXmlStreamReader::DTD:
            out_.writeDTD(xml.text().toString());
            break;
        case QXmlStreamReader::EntityReference:
            out_.writeEntityReference(xml.name().toString());
            break;
        default:
            break;
        }
    }

    // Copies the element that starts at the current token, whole, declaring on it
    // the namespaces its ancestors declared in its own packet.
    void CopyElement(PacketReader& in, const QXmlStreamNamespaceDeclarations& inScope)
    {
        const qint64 depth = in.Depth();
        StartElement(in, inScope);
        while (in.Depth() >= depth && in.Next())
            Copy(in);
    }

private:
    void StartElement(PacketReader& in, const QXmlStreamNamespaceDeclarations& inScope)
    {
        const QXmlStreamReader& xml = in.xml;
        if (dropExtendedNote && IsExtendedNote(xml.namespaceUri(), xml.name())) {
            in.Skip();
            return;
        }
        FlushProperty();
        out_.writeStartElement(xml.qualifiedName().toString());
        for (const QXmlStreamNamespaceDeclaration& space : inScope)
            Declare(space);
        for (const QXmlStreamNamespaceDeclaration& space : xml.namespaceDeclarations())
            Declare(space);
        for (const QXmlStreamAttribute& attribute : xml.attributes()) {
            if (attribute.isDefault() || (dropExtendedNote && IsExtendedNote(attribute.namespaceUri(), attribute.name())))
                continue;
            const std::optional<QString> value = values_.Of(attribute.namespaceUri(), attribute.name());
            changed |= value && *value != attribute.value().trimmed();
            out_.writeAttribute(attribute.qualifiedName().toString(), value ? *value : attribute.value().toString());
        }
        property_ = values_.Of(xml.namespaceUri(), xml.name());
        text_.clear();
    }

    void Declare(const QXmlStreamNamespaceDeclaration& space)
    {
        const QString prefix = space.prefix().toString();
        out_.writeAttribute(prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix,
                            space.namespaceUri().toString());
    }

    void Characters(const QXmlStreamReader& xml)
    {
        if (property_) {
            text_ += xml.text();
        } else if (xml.isCDATA()) {
            out_.writeCDATA(xml.text().toString());
        } else {
            // In slices: the writer makes an escaped copy of what it is given, which
            // for a text of megabytes would be two more copies of it at once.
            constexpr qsizetype kSlice = 64 * 1024;
            const QStringView text = xml.text();
            for (qsizetype at = 0; at < text.size();) {
                const QStringView slice = Slice(text, at, kSlice);
                out_.writeCharacters(slice.toString());
                at += slice.size();
            }
        }
    }

    // A slice that splits no surrogate pair.
    static QStringView Slice(QStringView text, qsizetype at, qsizetype size)
    {
        if (at + size < text.size() && text[at + size - 1].isHighSurrogate())
            ++size;
        return text.mid(at, size);
    }

    // A property element ends with its text only: its value is the output's.
    void EndElement()
    {
        if (property_) {
            changed |= *property_ != text_.trimmed();
            out_.writeCharacters(*property_);
            property_.reset();
        }
        out_.writeEndElement();
    }

    // A property that holds elements (a qualified value) is kept as it is.
    void FlushProperty()
    {
        if (!property_)
            return;
        out_.writeCharacters(text_);
        property_.reset();
    }

    QXmlStreamWriter& out_;
    const OutputValues& values_;
    std::optional<QString> property_;  // the output's value of the property element open
    QString text_;                     // its text so far
};

// A JPEG's extended XMP joins the main packet: a PNG text chunk has room for both.
// Its descriptions go into the main packet's rdf:RDF, each declaring the
// namespaces its ancestors declared.
void CopyDescriptions(const std::string& extended, PacketCopy& copy)
{
    PacketReader in(extended);
    std::vector<QXmlStreamNamespaceDeclarations> open;
    while (in.Next()) {
        if (in.xml.isEndElement() && !open.empty()) {
            open.pop_back();
        } else if (in.xml.isStartElement()) {
            QXmlStreamNamespaceDeclarations inScope;
            for (const QXmlStreamNamespaceDeclarations& level : open)
                inScope += level;
            if (IsRdf(in.xml, u"Description") && !open.empty()) {
                copy.CopyElement(in, inScope);
                continue;
            }
            open.push_back(in.xml.namespaceDeclarations());
        }
    }
}

// The packet rewritten, `joined` saying whether the extended XMP went into it;
// nothing where it is not well-formed.
std::optional<std::string> Rewritten(const std::string& packet, const std::string& extended,
                                     const OutputValues& values, bool& changed, bool& joined)
{
    // About the size of what it copies: reserved, it is never held twice as it grows.
    constexpr std::size_t kRoomToChange = 4096;
    std::string written;
    written.reserve(packet.size() + extended.size() + kRoomToChange);
    StringDevice device(written);
    QXmlStreamWriter out(&device);
    PacketCopy copy(out, values);
    copy.dropExtendedNote = !extended.empty();
    PacketReader in(packet);
    while (in.Next()) {
        if (copy.dropExtendedNote && !joined && in.xml.isEndElement() && IsRdf(in.xml, u"RDF")) {
            CopyDescriptions(extended, copy);
            joined = true;
        }
        copy.Copy(in);
    }
    if (in.xml.hasError())
        return std::nullopt;
    changed = copy.changed || joined;
    return written;
}

} // namespace

std::optional<std::string> XmpForOutput(const std::string& packet, const std::string& extended, QSize size,
                                        bool upright, bool& damaged)
{
    const bool extendedReadable = extended.empty() || WellFormed(extended);
    damaged |= !extendedReadable;
    bool changed = false;
    bool joined = false;
    std::optional<std::string> written =
        Rewritten(packet, extendedReadable ? extended : std::string(), {size, upright}, changed, joined);
    if (!written)
        return std::nullopt;
    if (!extended.empty() && extendedReadable && !joined)
        damaged = true;
    return changed ? std::move(*written) : packet;
}
