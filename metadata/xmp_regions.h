#pragma once

#include <QImageIOHandler>
#include <QSize>
#include <QString>
#include <QStringView>
#include <QXmlStreamReader>

#include <optional>
#include <vector>

// The Metadata Working Group's regions (faces, pets, focus points) of an XMP
// packet, turned with the pixels. Each mwg-rs:Area is a rectangle, circle or point
// in the picture's frame, normalized (0 to 1 across and down) and centre-based; an
// output whose pixels were turned upright has each area's x, y, w and h turned the
// same way (Qt's turn: mirrored, flipped, then a quarter clockwise), and the
// regions' mwg-rs:AppliedToDimensions become the output's size. Windows Photo
// Gallery's regions (MPReg:Rectangle, "x, y, w, h" from the top-left corner) are
// turned too. Values are found by namespace, as attributes or as elements, whatever
// their prefixes.
//
// An area's new x depends on its y and its w on its h, whichever the packet writes
// first, and an element's text is only known at its end, after the copy has begun
// it: so the packet is read twice, once to learn the regions, then as it is copied.
class XmpRegions {
public:
    XmpRegions(QImageIOHandler::Transformations turn, QSize size) : turn_(turn), size_(size) {}

    // Whether the packet may hold regions to change.
    bool MayChange(const std::string& packet) const;

    // Follows the reader's current token, `depth` the elements open after it; while
    // learning, takes the areas' values.
    void Read(const QXmlStreamReader& xml, qint64 depth);

    // Ends the learning: the packets are read again from their start, in the same
    // order.
    void Rewind();

    // Whether the packets hold more regions than any photograph carries (see the
    // code), which are not learnt.
    bool TooMany() const { return tooMany_; }

    // The output's value of a property of the element open (or of one of its
    // attributes), where the turn or the size changes it.
    std::optional<QString> Of(QStringView space, QStringView name) const;

private:
    // A coordinate as written, with its decimals, so that 1 − 0.3 is written 0.7,
    // as exactly as the source wrote 0.3.
    struct Coordinate {
        double value = 0;
        int decimals = -1;  // -1 where written with an exponent
    };
    struct Area {
        std::optional<Coordinate> x, y, w, h;
        bool normalized = true;  // its unit normalized, or not said
    };

    void Learn(QStringView name, QStringView value);
    // Whether one more region may be learnt.
    bool Room();
    // Counts a Microsoft rectangle met; while learning, keeps what it is written
    // with, and says whether it did.
    bool MeetRectangle(QStringView written);
    std::optional<QString> Turned(const Area& area, QStringView name) const;
    std::optional<QString> TurnedRectangle(QStringView written) const;
    static Coordinate OneLess(Coordinate corner, Coordinate side);

    QImageIOHandler::Transformations turn_;
    QSize size_;
    bool learning_ = true;
    bool tooMany_ = false;
    std::vector<Area> areas_;
    std::size_t started_ = 0;  // the areas met so far in this reading
    // The areas open, each with its depth and index, innermost last.
    std::vector<std::pair<qint64, std::size_t>> open_;
    qint64 dimensionsDepth_ = 0;  // of the mwg-rs:AppliedToDimensions open; 0 for none
    std::optional<QString> learnt_;  // the name of the area's property element open
    std::vector<QString> rectangles_;  // Microsoft's, as written
    std::size_t rectanglesMet_ = 0;    // in this reading
    bool learningRectangle_ = false;   // a Microsoft rectangle's element open
    QString text_;
};
