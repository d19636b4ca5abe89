#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// The preview's picture: an image scaled to fit the widget, centred, over a
// checkerboard where it is transparent. A press of the left button, and each move
// while it is held, points at the image pixel under the pointer, through the same
// fit the picture is painted with; pointing past an edge gives the nearest pixel.
// Only a picture of the image's own fit can be pointed at (its exact picture, or the
// stand-in drawn on its clean picture): a sketch shown while the image is prepared,
// or nothing, takes no pointing; nor does anything while pointing
// is refused, which the cursor and the tooltip show.
class PreviewPicture : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPicture(QWidget* parent = nullptr);

    // Shows `shown`, the image of `imageSize` pixels as ScaleToFit made it for this
    // widget's size; painted into the fitted rectangle of the present size.
    void SetPicture(QImage shown, QSize imageSize);
    // Shows `sketch` fitted to the widget, standing for an image being prepared.
    void SetSketch(QImage sketch);
    void Clear();
    // While `why` is not empty, pointing is refused: the cursor says it is forbidden,
    // the tooltip says `why`, and a click shows `why` at once instead of pointing.
    void RefusePointing(const QString& why);

    // The exact picture shown now: empty while a sketch or nothing is shown.
    const QImage& Shown() const { return shown_; }
    // The sketch shown now, if one is.
    const QImage& Sketch() const { return sketch_; }

signals:
    void PixelPointed(QPoint pixel);
    void Resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void PointAt(QPointF position);

    QImage shown_;
    QSize imageSize_;
    QImage sketch_;
    QString refusal_;
};
