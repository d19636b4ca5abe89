#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// JPEG files for the tests of the writer that keeps a JPEG as JPEG, written and read
// back with libjpeg itself, independently of the code under test.

// One APPn or COM segment: its marker (0xE0 + n, or 0xFE) and what follows its
// length.
struct Segment {
    int marker;
    QByteArray bytes;
    bool operator==(const Segment&) const = default;
};

// How a test's JPEG is written.
struct JpegKind {
    int width = 200;
    int height = 120;
    int lumaAcross = 2;  // the luma's sampling factors; the chroma's are 1 × 1
    int lumaDown = 2;
    bool grey = false;
    bool cmyk = false;
    bool ycck = false;        // with `cmyk`: stored as YCCK, as Photoshop writes it
    bool progressive = false;
    bool arithmetic = false;
    int restartInterval = 0;  // in MCUs
    int quality = 90;
    bool jfif = true;         // libjpeg's JFIF segment, first
    int dpi = 0;              // the JFIF density, in dots per inch; 0: none recorded
    std::vector<Segment> segments;  // after it, in order
    QByteArray afterEnd;      // bytes after the end marker
};

// A picture with colour and detail in every block: smooth waves of each channel
// and a fine pattern, so that a block coded again differs from its neighbours.
QImage PhotoLike(int width, int height);

// Writes `picture` (or PhotoLike of the kind's size) as `kind` says.
bool WriteJpeg(const QString& path, const JpegKind& kind);
bool WriteJpeg(const QString& path, const JpegKind& kind, const QImage& picture);

// Writes a 32 × 16 YCbCr JPEG, arithmetic-coded, whose blocks all hold nothing
// but for one coefficient of `value` in its first luma block: above 1023 it is
// beyond what baseline's Huffman coding can write, though decoders read it.
bool WriteJpegWithCoefficient(const QString& path, int value);

// An EXIF APP1 segment that holds Orientation `value` alone.
Segment ExifOrientation(int value);

// The APPn and COM segments of a JPEG file, in order, up to its first scan.
std::vector<Segment> SegmentsOf(const QString& path);

// The quantised coefficients of every block of every component, as
// jpeg_read_coefficients gives them, and the component's sampling factors.
struct ComponentBlocks {
    int across = 0;  // blocks, as libjpeg allocates them (whole MCUs)
    int down = 0;
    int h = 1;
    int v = 1;
    std::vector<std::int16_t> coefficients;  // 64 a block, row by row

    const std::int16_t* Block(int x, int y) const { return coefficients.data() + (static_cast<std::size_t>(y) * across + x) * 64; }
};

struct Coefficients {
    int maxH = 1;
    int maxV = 1;
    bool progressive = false;
    bool arithmetic = false;
    int restartInterval = 0;
    std::vector<ComponentBlocks> components;
};

std::optional<Coefficients> ReadCoefficients(const QString& path);

// `picture`, of the stored size of the JPEG file `like`, coded as libjpeg codes a
// whole picture with that file's quantisation tables, sampling factors and
// component ids: what the MCUs coded again must hold.
std::optional<Coefficients> CodedLike(const QString& like, const QImage& picture);

// Decodes a JPEG file with libjpeg (accurate DCT, smooth upsampling) to RGB32,
// without its EXIF orientation.
QImage DecodeStored(const QString& path);
