#include "drawing/outline_coverage.h"

#include "image/decode_stop.h"
#include "image/page_backed_image.h"
#include "platform/pages.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <new>
#include <vector>

// Written here rather than taken from a library: the transform is a few dozen lines,
// and what the outline needs of it (the nearest pixel of the shape, to place the
// shape's edge within it) is not what image libraries' distance transforms give.

namespace {

constexpr double kFar = std::numeric_limits<double>::infinity();

// The share of a pixel (a unit square about its centre) on the inner side of a
// straight edge: the points x with n · x ≤ t, for a unit normal n. `across` and
// `along` are n's larger and smaller components, without their signs.
double InsideShare(double across, double along, double t)
{
    const double half = (across + along) / 2;
    if (t <= -half)
        return 0;
    if (t >= half)
        return 1;
    if (along < 1e-9)
        return t + 0.5;
    const double corner = 2 * across * along;
    const double flat = (across - along) / 2;
    if (t < -flat)
        return (t + half) * (t + half) / corner;
    if (t <= flat)
        return 0.5 + t / across;
    return 1 - (half - t) * (half - t) / corner;
}

// InsideShare's inverse: where a straight edge of normal n lies from a pixel's
// centre when `share` of the pixel is inside it.
double EdgeOffset(double across, double along, double share)
{
    if (along < 1e-9)
        return share - 0.5;
    const double half = (across + along) / 2;
    const double corner = 2 * across * along;
    const double flatShare = along / (2 * across);
    if (share < flatShare)
        return -half + std::sqrt(corner * share);
    if (share <= 1 - flatShare)
        return (share - 0.5) * across;
    return half - std::sqrt(corner * (1 - share));
}

struct Normal {
    double across;
    double along;
};

// The normal along (dx, dy), as InsideShare takes it.
Normal NormalAlong(double dx, double dy, double length)
{
    const double x = std::abs(dx) / length;
    const double y = std::abs(dy) / length;
    return {std::max(x, y), std::min(x, y)};
}

// The shape's edges as straight segments, flat within a hundredth of a pixel, filed
// by the cells of a grid they cross, so that those near a pixel are found at once.
class ShapeEdges {
public:
    ShapeEdges(const QPainterPath& path, QSize size)
        : cellColumns_((size.width() + kCell - 1) / kCell + 1), cellRows_((size.height() + kCell - 1) / kCell + 1)
    {
        Flatten(path);
        File();
    }

    // The distance from `point` to the nearest edge within `reach` of `near`, and
    // the direction from that edge to `point`; none where no edge lies there.
    std::optional<std::pair<double, QPointF>> Nearest(QPointF point, QPointF near, double reach) const
    {
        const int left = std::max(0, Cell(near.x() - reach));
        const int right = std::min(cellColumns_ - 1, Cell(near.x() + reach));
        const int top = std::max(0, Cell(near.y() - reach));
        const int bottom = std::min(cellRows_ - 1, Cell(near.y() + reach));
        double best = kFar;
        QPointF from;
        for (int row = top; row <= bottom; ++row) {
            for (int column = left; column <= right; ++column) {
                const std::size_t cell = static_cast<std::size_t>(row) * cellColumns_ + column;
                for (std::uint32_t i = cellStart_[cell]; i < cellStart_[cell + 1]; ++i) {
                    const Segment& segment = segments_[filed_[i]];
                    const QPointF nearest = NearestOn(segment, point);
                    const QPointF away = point - nearest;
                    const double square = QPointF::dotProduct(away, away);
                    if (square < best) {
                        best = square;
                        from = away;
                    }
                }
            }
        }
        if (best == kFar)
            return std::nullopt;
        return std::pair{std::sqrt(best), from};
    }

private:
    static constexpr int kCell = 4;
    static constexpr double kFlatness = 0.01;

    struct Segment {
        QPointF start;
        QPointF end;
    };

    static QPointF NearestOn(const Segment& segment, QPointF point)
    {
        const QPointF along = segment.end - segment.start;
        const double square = QPointF::dotProduct(along, along);
        if (square <= 0)
            return segment.start;
        const double t = std::clamp(QPointF::dotProduct(point - segment.start, along) / square, 0.0, 1.0);
        return segment.start + t * along;
    }

    // Kept within an int, whatever the path's coordinates: only cells on the grid count.
    static int Cell(double coordinate)
    {
        return static_cast<int>(std::clamp(std::floor(coordinate / kCell), -1.0, double(1 << 30)));
    }

    // Whether any of `points` may lie on the grid: the pieces of a curve lie within
    // the bounds of its control points. The letters off the grid, of a long
    // caption at a large size, would otherwise be flattened into millions of
    // pieces.
    bool OnGrid(std::initializer_list<QPointF> points) const
    {
        double minX = kFar;
        double maxX = -kFar;
        double minY = kFar;
        double maxY = -kFar;
        for (const QPointF point : points) {
            minX = std::min(minX, point.x());
            maxX = std::max(maxX, point.x());
            minY = std::min(minY, point.y());
            maxY = std::max(maxY, point.y());
        }
        return maxX >= 0 && maxY >= 0 && minX <= double(cellColumns_) * kCell && minY <= double(cellRows_) * kCell;
    }

    void Add(QPointF start, QPointF end)
    {
        if (OnGrid({start, end}))
            segments_.push_back({start, end});
    }

    // A cubic Bézier curve as as many straight pieces as keep it within kFlatness
    // (Wang's bound on the distance from a curve to its uniform subdivision).
    void AddCurve(QPointF p0, QPointF p1, QPointF p2, QPointF p3)
    {
        if (!OnGrid({p0, p1, p2, p3}))
            return;
        const QPointF bend1 = p0 - 2 * p1 + p2;
        const QPointF bend2 = p1 - 2 * p2 + p3;
        const double bend = std::max(std::hypot(bend1.x(), bend1.y()), std::hypot(bend2.x(), bend2.y()));
        const int pieces = std::clamp(static_cast<int>(std::ceil(std::sqrt(0.75 * bend / kFlatness))), 1, 1000);
        QPointF from = p0;
        for (int i = 1; i <= pieces; ++i) {
            const double t = double(i) / pieces;
            const double u = 1 - t;
            const QPointF to = u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
            Add(from, to);
            from = to;
        }
    }

    // Every subpath is closed, as filling closes it.
    void Flatten(const QPainterPath& path)
    {
        QPointF start;
        QPointF at;
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element element = path.elementAt(i);
            switch (element.type) {
            case QPainterPath::MoveToElement:
                if (at != start)
                    Add(at, start);
                start = at = element;
                break;
            case QPainterPath::LineToElement:
                Add(at, element);
                at = element;
                break;
            case QPainterPath::CurveToElement:
                if (i + 2 < path.elementCount()) {
                    const QPointF end = path.elementAt(i + 2);
                    AddCurve(at, element, path.elementAt(i + 1), end);
                    at = end;
                    i += 2;
                }
                break;
            case QPainterPath::CurveToDataElement:
                break;
            }
        }
        if (at != start)
            Add(at, start);
    }

    // Each segment in every cell its bounds touch, those off the grid left out.
    template <typename Visit>
    void ForEachCell(const Segment& segment, const Visit& visit) const
    {
        const int left = std::max(0, Cell(std::min(segment.start.x(), segment.end.x())));
        const int right = std::min(cellColumns_ - 1, Cell(std::max(segment.start.x(), segment.end.x())));
        const int top = std::max(0, Cell(std::min(segment.start.y(), segment.end.y())));
        const int bottom = std::min(cellRows_ - 1, Cell(std::max(segment.start.y(), segment.end.y())));
        for (int row = top; row <= bottom; ++row) {
            for (int column = left; column <= right; ++column)
                visit(static_cast<std::size_t>(row) * cellColumns_ + column);
        }
    }

    void File()
    {
        cellStart_.assign(static_cast<std::size_t>(cellColumns_) * cellRows_ + 1, 0);
        for (const Segment& segment : segments_)
            ForEachCell(segment, [&](std::size_t cell) { ++cellStart_[cell + 1]; });
        for (std::size_t cell = 1; cell < cellStart_.size(); ++cell)
            cellStart_[cell] += cellStart_[cell - 1];
        filed_.resize(cellStart_.back());
        std::vector<std::uint32_t> next(cellStart_.begin(), cellStart_.end() - 1);
        for (std::uint32_t i = 0; i < segments_.size(); ++i)
            ForEachCell(segments_[i], [&](std::size_t cell) { filed_[next[cell]++] = i; });
    }

    const int cellColumns_;
    const int cellRows_;
    std::vector<Segment> segments_;
    std::vector<std::uint32_t> cellStart_;  // each cell's first entry in filed_, and the end
    std::vector<std::uint32_t> filed_;      // segments, cell by cell
};

// The distance transform, in three passes over the shape's pixels.
class OutlineTransform {
public:
    OutlineTransform(const QImage& shape, const QPainterPath& edges, double width)
        : shape_(shape), edges_(edges, shape.size()), width_(width), columns_(shape.width()), rows_(shape.height()),
          nearest_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_) * sizeof(std::int32_t))
    {
    }

    std::optional<QImage> Run()
    {
        FindNearestInRows();
        if (!FindNearestInColumns())
            return std::nullopt;
        QImage coverage = PageBackedImage(shape_.size(), QImage::Format_Alpha8);
        for (int y = 0; y < rows_; ++y) {
            if (DecodeStopped())
                return std::nullopt;
            std::uint8_t* row = coverage.scanLine(y);
            for (int x = 0; x < columns_; ++x)
                row[x] = CoverageAt(x, y);
        }
        return coverage;
    }

private:
    static constexpr std::int32_t kNone = -1;

    std::uint8_t Share(int x, int y) const { return shape_.constScanLine(y)[x]; }

    std::int32_t& Nearest(int x, int y) const
    {
        return reinterpret_cast<std::int32_t*>(nearest_.data())[static_cast<std::size_t>(y) * static_cast<std::size_t>(columns_)
                                                                + static_cast<std::size_t>(x)];
    }

    // The first pass: in each row, the column of the shape's nearest pixel, kNone
    // where the row holds none.
    void FindNearestInRows()
    {
        for (int y = 0; y < rows_; ++y) {
            const std::uint8_t* row = shape_.constScanLine(y);
            int last = kNone;
            for (int x = 0; x < columns_; ++x) {
                if (row[x] != 0)
                    last = x;
                Nearest(x, y) = last;
            }
            int next = kNone;
            for (int x = columns_ - 1; x >= 0; --x) {
                if (row[x] != 0)
                    next = x;
                std::int32_t& nearest = Nearest(x, y);
                if (next != kNone && (nearest == kNone || next - x < x - nearest))
                    nearest = next;
            }
        }
    }

    // The second pass, down each column: the lower envelope of the parabolas that
    // the rows' nearest pixels give (Felzenszwalb and Huttenlocher) finds each
    // pixel's nearest pixel of the shape, which replaces the row's nearest column
    // as the pixel's index (y × width + x), kNone where the shape has none. False
    // once stopped.
    bool FindNearestInColumns()
    {
        std::vector<double> squares(static_cast<std::size_t>(rows_));
        std::vector<int> parabolas(static_cast<std::size_t>(rows_));
        std::vector<double> bounds(static_cast<std::size_t>(rows_));
        std::vector<std::int32_t> found(static_cast<std::size_t>(rows_));
        for (int x = 0; x < columns_; ++x) {
            if (DecodeStopped())
                return false;
            int count = 0;
            for (int y = 0; y < rows_; ++y) {
                const std::int32_t column = Nearest(x, y);
                if (column == kNone)
                    continue;
                const double square = double(x - column) * double(x - column);
                squares[static_cast<std::size_t>(y)] = square;
                const double height = square + double(y) * y;
                double meet = -kFar;
                while (count > 0) {
                    const int top = parabolas[static_cast<std::size_t>(count - 1)];
                    const double topHeight = squares[static_cast<std::size_t>(top)] + double(top) * top;
                    meet = (height - topHeight) / (2.0 * (y - top));
                    if (meet > bounds[static_cast<std::size_t>(count - 1)])
                        break;
                    --count;
                    meet = -kFar;
                }
                parabolas[static_cast<std::size_t>(count)] = y;
                bounds[static_cast<std::size_t>(count)] = meet;
                ++count;
            }
            int k = 0;
            for (int y = 0; y < rows_; ++y) {
                while (k + 1 < count && bounds[static_cast<std::size_t>(k + 1)] < y)
                    ++k;
                const int row = count > 0 ? parabolas[static_cast<std::size_t>(k)] : 0;
                found[static_cast<std::size_t>(y)] = count > 0 ? row * columns_ + Nearest(x, row) : kNone;
            }
            for (int y = 0; y < rows_; ++y)
                Nearest(x, y) = found[static_cast<std::size_t>(y)];
        }
        return true;
    }

    double DistanceTo(int x, int y, std::int32_t pixel) const
    {
        return std::hypot(double(x - pixel % columns_), double(y - pixel / columns_));
    }

    // The third pass: the outline's coverage of pixel (x, y). Only near the
    // outline's edge is the distance to the shape's edge itself needed.
    std::uint8_t CoverageAt(int x, int y) const
    {
        constexpr double kEdgeBand = 1.5;  // more than a pixel's half-diagonal, twice
        const std::int32_t nearest = Nearest(x, y);
        if (nearest == kNone)
            return 0;
        const double distance = DistanceTo(x, y, nearest);
        if (distance <= width_ - kEdgeBand)
            return 255;
        if (distance >= width_ + kEdgeBand)
            return 0;
        const std::optional<std::pair<double, QPointF>> edge =
            Share(x, y) == 0 ? NearestEdge(x, y, distance) : std::nullopt;
        const auto [away, normal] = edge ? std::pair{edge->first, NormalAlong(edge->second.x(), edge->second.y(), edge->first)}
                                         : EdgeWithinPixels(x, y, nearest);
        return static_cast<std::uint8_t>(std::lround(255 * InsideShare(normal.across, normal.along, width_ - away)));
    }

    // Outside the shape, the outline's edge lies `width` beyond the shape's nearest
    // edge. That edge crosses a pixel of the shape whose centre is at most half a
    // diagonal farther than the nearest one's, so it lies within about the square
    // root of 1.4 × `distance` of the nearest pixel along the edge. Where two parts
    // of the shape are about as near (between two letters), a neighbour's nearest
    // pixel may be in the other part: theirs are looked about too.
    std::optional<std::pair<double, QPointF>> NearestEdge(int x, int y, double distance) const
    {
        const double reach = 1.5 + std::sqrt(1.5 * distance);
        const QPointF centre(x + 0.5, y + 0.5);
        std::optional<std::pair<double, QPointF>> best;
        std::int32_t looked[9];
        int lookedCount = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (x + dx < 0 || y + dy < 0 || x + dx >= columns_ || y + dy >= rows_)
                    continue;
                const std::int32_t pixel = Nearest(x + dx, y + dy);
                if (pixel == kNone || std::find(looked, looked + lookedCount, pixel) != looked + lookedCount)
                    continue;
                looked[lookedCount++] = pixel;
                const QPointF near(pixel % columns_ + 0.5, pixel / columns_ + 0.5);
                const auto edge = edges_.Nearest(centre, near, reach);
                if (edge && edge->first > 0 && (!best || edge->first < best->first))
                    best = edge;
            }
        }
        return best;
    }

    // Where no edge is at hand (a pixel of the shape itself), the shape's edge is
    // placed within the pixels about the nearest one from their coverage, as a
    // straight edge across each.
    std::pair<double, Normal> EdgeWithinPixels(int x, int y, std::int32_t nearest) const
    {
        double edge = kFar;
        Normal normal{1, 0};
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int fx = nearest % columns_ + dx;
                const int fy = nearest / columns_ + dy;
                if (fx < 0 || fy < 0 || fx >= columns_ || fy >= rows_ || Share(fx, fy) == 0)
                    continue;
                const double vx = x - fx;
                const double vy = y - fy;
                const double length = std::sqrt(vx * vx + vy * vy);
                const Normal along = length > 0 ? NormalAlong(vx, vy, length) : Normal{1, 0};
                const double candidate = length - EdgeOffset(along.across, along.along, Share(fx, fy) / 255.0);
                if (candidate < edge) {
                    edge = candidate;
                    normal = along;
                }
            }
        }
        return {edge, normal};
    }

    const QImage& shape_;
    const ShapeEdges edges_;
    const double width_;
    const int columns_;
    const int rows_;
    // Each pixel's nearest pixel of the shape: its column in its row after the
    // first pass, its index after the second. Fresh from the system and given back
    // to it, as the drawing's other large buffers are (text_drawing.cpp).
    const PageBuffer nearest_;
};

} // namespace

std::optional<QImage> OutlineCoverage(const QImage& shape, const QPainterPath& edges, double width)
{
    if (shape.format() != QImage::Format_Alpha8 || shape.isNull())
        return std::nullopt;
    // Each pixel's index must fit the transform's 32 bits.
    if (std::int64_t{shape.width()} * shape.height() > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return OutlineTransform(shape, edges, width).Run();
}
