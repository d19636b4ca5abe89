#include "metadata/xmp_regions.h"

#include <QList>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>

namespace {

const QString kRegions = QStringLiteral("http://www.metadataworkinggroup.com/schemas/regions/");
const QString kArea = QStringLiteral("http://ns.adobe.com/xmp/sType/Area#");
const QString kDimensions = QStringLiteral("http://ns.adobe.com/xap/1.0/sType/Dimensions#");
const QString kMicrosoftRegion = QStringLiteral("http://ns.microsoft.com/photo/1.2/t/Region#");

// Photo managers record a few dozen faces on a photograph at most. Each region
// learnt is held until the copy is over, at about a hundred bytes, many times what
// an empty area takes in a packet: past this many the packet is refused, rather
// than held far beyond the memory its size was expected to cost.
constexpr std::size_t kMostRegions = 10'000;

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
    return packet.find(kRegions.toStdString()) != std::string::npos
        || packet.find(kMicrosoftRegion.toStdString()) != std::string::npos;
}

void XmpRegions::Read(const QXmlStreamReader& xml, qint64 depth)
{
    if (xml.isStartElement()) {
        if (xml.namespaceUri() == kRegions && xml.name() == u"Area") {
            if (learning_ && Room())
                areas_.emplace_back();
            open_.emplace_back(depth, started_++);
        } else if (xml.namespaceUri() == kRegions && xml.name() == u"AppliedToDimensions") {
            dimensionsDepth_ = depth;
        }
        for (const QXmlStreamAttribute& attribute : xml.attributes()) {
            if (attribute.namespaceUri() == kMicrosoftRegion && attribute.name() == u"Rectangle")
                MeetRectangle(attribute.value());
        }
        if (xml.namespaceUri() == kMicrosoftRegion && xml.name() == u"Rectangle") {
            learningRectangle_ = MeetRectangle({});
            text_.clear();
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
    } else if (xml.isCharacters() && (learnt_ || learningRectangle_)) {
        text_ += xml.text();
    } else if (xml.isEndElement()) {
        if (learningRectangle_) {
            rectangles_.back() = text_;
            learningRectangle_ = false;
        }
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

bool XmpRegions::Room()
{
    tooMany_ |= areas_.size() + rectangles_.size() >= kMostRegions;
    return !tooMany_;
}

bool XmpRegions::MeetRectangle(QStringView written)
{
    ++rectanglesMet_;
    if (!learning_ || !Room())
        return false;
    rectangles_.push_back(written.toString());
    return true;
}

void XmpRegions::Rewind()
{
    learning_ = false;
    started_ = 0;
    rectanglesMet_ = 0;
    open_.clear();
    dimensionsDepth_ = 0;
    learnt_.reset();
}

void XmpRegions::Learn(QStringView name, QStringView value)
{
    if (open_.back().second >= areas_.size())
        return;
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
    } else if (space == kMicrosoftRegion && name == u"Rectangle" && !learning_ && rectanglesMet_ != 0
               && rectanglesMet_ <= rectangles_.size()) {
        return TurnedRectangle(rectangles_[rectanglesMet_ - 1]);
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

// 1 − corner − side, as exactly as the two were written.
XmpRegions::Coordinate XmpRegions::OneLess(Coordinate corner, Coordinate side)
{
    const int decimals = corner.decimals < 0 || side.decimals < 0 ? -1 : std::max(corner.decimals, side.decimals);
    return {1 - corner.value - side.value, decimals};
}

// Microsoft's rectangle, "x, y, w, h" from its top-left corner, normalized: the
// corner opposite is turned with it, so a quarter turn takes (x, y) to (1 − y − h, x).
std::optional<QString> XmpRegions::TurnedRectangle(QStringView written) const
{
    const QList<QStringView> parts = written.split(u',');
    if (parts.size() != 4 || turn_ == QImageIOHandler::TransformationNone)
        return std::nullopt;
    Coordinate values[4];
    for (int at = 0; at < 4; ++at) {
        const QStringView part = parts[at].trimmed();
        bool number = false;
        values[at] = {part.toDouble(&number), Decimals(part)};
        if (!number)
            return std::nullopt;
    }
    auto [x, y, w, h] = values;
    if (turn_ & QImageIOHandler::TransformationMirror)
        x = OneLess(x, w);
    if (turn_ & QImageIOHandler::TransformationFlip)
        y = OneLess(y, h);
    if (turn_ & QImageIOHandler::TransformationRotate90) {
        const Coordinate across = OneLess(y, h);
        y = x;
        x = across;
        std::swap(w, h);
    }
    QStringList turned;
    for (const Coordinate& coordinate : {x, y, w, h})
        turned << Written(coordinate.value, coordinate.decimals);
    return turned.join(QStringLiteral(", "));
}
