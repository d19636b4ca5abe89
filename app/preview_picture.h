#pragma once

#include <QImage>
#include <QWidget>

// The preview's picture: an image scaled to fit the widget, centred, over a
// checkerboard where it is transparent. A press of the left button, and each move
// while it is held, points at the image pixel under the pointer, through the same
// fit the picture is painted with; pointing past an edge gives the nearest pixel.
class PreviewPicture : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPicture(QWidget* parent = nullptr);

    // Shows `shown`, the image of `imageSize` pixels as ScaleToFit made it for this
    // widget's size; painted into the fitted rectangle of the present size.
    void SetPicture(QImage shown, QSize imageSize);
    void Clear();

    // What the widget shows now: empty when it shows nothing.
    const QImage& Shown() const { return shown_; }

signals:
    void PixelPointed(QPoint pixel);
    void Resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void PointAt(QPointF position);

    QImage shown_;
    QSize imageSize_;
};
