#pragma once

// The kinds of pixels a user's images hold, each a small file made by the test and
// what it must decode to, worked out from the file's own samples, never taken
// from a decoder.

#include <QRgba64>
#include <QString>

#include <cstddef>
#include <functional>
#include <ostream>
#include <vector>

inline constexpr int kWidth = 40;
inline constexpr int kHeight = 24;

// What a decoder must give for a file, pixel by pixel, row after row: 16-bit
// samples, straight alpha.
using Truth = std::vector<QRgba64>;

struct Fixture {
    Truth truth;
    bool deep = false; // a source of more than 8 bits a sample, which must stay 16-bit
    std::function<bool(const QString& path)> write;
};

struct Kind {
    const char* name;
    std::function<Fixture()> make;
};

inline void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

// Backgrounds vary by column, so that the text's edges fall on every alpha the
// fixture has: transparent, opaque and in between.
template <typename Value>
Value Cycle(const std::vector<Value>& values, int x)
{
    return values[static_cast<std::size_t>(x / 3) % values.size()];
}

inline Truth MakeTruth(const std::function<QRgba64(int x, int y)>& pixel)
{
    Truth truth;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            truth.push_back(pixel(x, y));
    }
    return truth;
}

inline QRgba64 Rgba8(int r, int g, int b, int a)
{
    return QRgba64::fromRgba(static_cast<quint8>(r), static_cast<quint8>(g), static_cast<quint8>(b),
                             static_cast<quint8>(a));
}

// A sample of n bits widened to 16 bits, rounded, so that the top value is 65535.
inline quint16 Widen16(int value, int bits)
{
    const int largest = (1 << bits) - 1;
    return static_cast<quint16>((value * 65535 + largest / 2) / largest);
}

// The TIFF kinds (tiff_kinds.cpp).
std::vector<Kind> TiffKinds();
