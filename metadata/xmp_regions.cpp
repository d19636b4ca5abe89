#include "metadata/xmp_regions.h"

#include <QtGlobal>

namespace {

const QString kRegions = QStringLiteral("http://www.metadataworkinggroup.com/schemas/regions/");
const QString kArea = QStringLiteral("http://ns.adobe.com/xmp/sType/Area#");
const QString kDimensions = QStringLiteral("http://ns.adobe.com/xap/1.0/sType/Dimensions#");

// The decimals a number is written with; -1 where it has an exponent.
int Decimals(QStringView written)
{
    if (written.contains(u'e', Qt::CaseInsensitive))
        return -1;
    const qsizetype point = written.indexOf(u'.');
    return point < 0 ? 0 : static_cast<int>(written.size() - point - 1);
}

QString Written(double value, int decimals)
{
    return decimals < 0 ? QString::number(value, 'g', QLocale::FloatingPointShortest)
                        : QString::number(value, 'f', decimals);
}

} // namespace

bool XmpRegions::MayChange(const std::string& packet) const
{
    return packet.find(kRegions.toStdString()) != std::string::npos;
}

void XmpRegions::Read(const QXmlStreamReader& xml, qint64 depth)
{
    if (xml.isStartElement()) {
        if (xml.namespaceUri() == kRegions && xml.name() == u"Area") {
            if (learning_)
                areas_.emplace_back();
            open_.emplace_back(depth, started_++);
        } else if (xml.namespaceUri() == kRegions && xml.name() == u"AppliedToDimensions") {
            dimensionsDepth_ = depth;
        }
        if (learning_ && !open_.empty()) {
            for (const QXmlStreamAttribute& attribute : xml.attributes()) {
                if (attribute.namespaceUri() == kArea)
                    Learn(attribute.name(), attribute.value());
            }
            if (xml.namespaceUri() == kArea) {
                learnt_ = xml.name().toString();
                text_.clear();
            }
        }
    } else if (xml.isCharacters() && learnt_) {
        text_ += xml.text();
    } else if (xml.isEndElement()) {
        if (learnt_) {
            Learn(*learnt_, text_);
            learnt_.reset();
        }
        while (!open_.empty() && open_.back().first > depth)
            open_.pop_back();
        if (dimensionsDepth_ > depth)
            dimensionsDepth_ = 0;
    }
}

void XmpRegions::Rewind()
{
    learning_ = false;
    started_ = 0;
    open_.clear();
    dimensionsDepth_ = 0;
    learnt_.reset();
}

void XmpRegions::Learn(QStringView name, QStringView value)
{
    Area& area = areas_[open_.back().second];
    const QStringView trimmed = value.trimmed();
    if (name == u"unit") {
        area.normalized = trimmed == u"normalized";
        return;
    }
    bool number = false;
    const Coordinate coordinate{trimmed.toDouble(&number), Decimals(trimmed)};
    if (!number)
        return;
    if (name == u"x")
        area.x = coordinate;
    else if (name == u"y")
        area.y = coordinate;
    else if (name == u"w")
        area.w = coordinate;
    else if (name == u"h")
        area.h = coordinate;
}

std::optional<QString> XmpRegions::Of(QStringView space, QStringView name) const
{
    if (space == kDimensions && dimensionsDepth_ != 0) {
        if (name == u"w")
            return QString::number(size_.width());
        if (name == u"h")
            return QString::number(size_.height());
    } else if (space == kArea && !learning_ && !open_.empty() && open_.back().second < areas_.size()) {
        return Turned(areas_[open_.back().second], name);
    }
    return std::nullopt;
}

// The turn as Qt's readers apply it to the pixels: mirrored, flipped, then a
// quarter clockwise, which takes the centre (x, y) to (1 − y, x) and swaps the
// sides. A coordinate whose turn needs one the area lacks is left as it is.
std::optional<QString> XmpRegions::Turned(const Area& area, QStringView name) const
{
    if (!area.normalized || turn_ == QImageIOHandler::TransformationNone)
        return std::nullopt;
    std::optional<Coordinate> x = area.x;
    std::optional<Coordinate> y = area.y;
    std::optional<Coordinate> w = area.w;
    std::optional<Coordinate> h = area.h;
    if (x && (turn_ & QImageIOHandler::TransformationMirror))
        x->value = 1 - x->value;
    if (y && (turn_ & QImageIOHandler::TransformationFlip))
        y->value = 1 - y->value;
    if (turn_ & QImageIOHandler::TransformationRotate90) {
        std::optional<Coordinate> across = y;
        if (across)
            across->value = 1 - across->value;
        y = x;
        x = across;
        std::swap(w, h);
    }
    const std::optional<Coordinate> turned = name == u"x" ? x : name == u"y" ? y : name == u"w" ? w : name == u"h" ? h
                                                                                                              : std::nullopt;
    // Where the coordinate it now takes is missing, the written one stays.
    if (!turned)
        return std::nullopt;
    return Written(turned->value, turned->decimals);
}
