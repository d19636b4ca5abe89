#pragma once

#include "app/captioned_view.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

class QScrollBar;

// The preview's picture: an image fitted to the widget, centred, over a checkerboard
// where it is transparent; or zoomed, as image viewers do, with scroll bars.
//
// Fitted, it paints the picture the window made for its size. Zoomed (a step of
// ZoomInFrom's ladder; 100 % is one image pixel per device pixel) it paints only the
// part in view, made from the captioned image itself (ZoomedPart): at 100 % and
// above, the output's own pixels. Ctrl and the wheel zoom about the pointer; the
// wheel, the scroll bars and a drag with the middle button pan.
//
// Where a line of the text is under 8 device pixels tall as shown, a loupe in the corner of the
// view farthest from the text shows its surroundings at 100 %, the output's pixels.
//
// A press of the left button, and each move while it is held, points at the image
// pixel under the pointer, through the geometry the picture is painted with; pointing
// past an edge gives the nearest pixel. A press in the loupe points through the
// loupe, which stays still until the button is released. Only a picture of the
// image's own fit can be pointed at (its exact picture, or the stand-in drawn on its
// clean picture): a sketch shown while the image is prepared, or nothing, takes no
// pointing; nor does anything while pointing is refused, which the cursor and
// the tooltip show. Zooming and panning are never refused.
class PreviewPicture : public QWidget {
    Q_OBJECT
public:
    // Where the loupe stands, in the widget's coordinates, and the image pixels it shows.
    struct Loupe {
        QRect onScreen;
        QRect imageRect;
    };

    explicit PreviewPicture(QWidget* parent = nullptr);

    // Shows `shown`, the picture of an image of `imageSize` pixels made for this
    // widget's size (the exact picture, or the stand-in drawn on the clean picture);
    // painted into the fitted rectangle of the present size. Zoomed, the part in view
    // is made from `captioned`; where its pixels are not at hand (let go, and being
    // decoded again) `shown` is stretched to the zoom until they are. Another image
    // is shown centred on its text; the same one again (its text or settings
    // changed) where it was.
    void SetPicture(QImage shown, QSize imageSize, CaptionedImage captioned);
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

    // Device pixels per image pixel as the exact picture is shown, fitted or not;
    // nothing where none is shown.
    std::optional<qreal> Zoom() const;
    // The size of the image whose picture is shown, in its pixels.
    QSize ImageSize() const { return imageSize_; }
    bool IsFitted() const { return !zoom_; }
    std::optional<Loupe> ShownLoupe() const;

    // The next step of the ladder, about the view's centre.
    void ZoomIn();
    void ZoomOut();
    void Fit();
    // 100 %, centred on the text.
    void ShowActualSize();

signals:
    void PixelPointed(QPoint pixel);
    void Resized();
    void ZoomChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    qreal Ratio() const;
    // The widget less its scroll bars.
    QRect Viewport() const;
    // The whole picture as it stands on the widget, in device pixels.
    QRect PictureOnScreen() const;
    QSize ZoomedSize() const;
    void PaintFitted(QPainter& painter);
    void PaintZoomed(QPainter& painter);
    void PaintLoupe(QPainter& painter);
    void SetZoom(std::optional<qreal> zoom);
    // Fitted where `zoom` is nothing.
    void ZoomAbout(std::optional<qreal> zoom, QPointF position);
    void ZoomInAbout(QPointF position);
    void ZoomOutAbout(QPointF position);
    void CentreOn(QPointF imagePoint);
    void LayOutScrollBars();
    void ForgetPixels();
    void PointAt(QPointF position);
    void ShowRestingCursor();

    QImage shown_;
    QSize imageSize_;
    QImage sketch_;
    QString refusal_;
    CaptionedImage captioned_;
    QRect reach_;
    qreal lineHeight_ = 0;
    QRectF ink_;  // the letters' ink, which the loupe shows
    std::optional<qreal> zoom_;
    QScrollBar* horizontal_ = nullptr;
    QScrollBar* vertical_ = nullptr;
    // The part of the zoomed picture made last, in its device pixels: panning within
    // it makes nothing again.
    QImage zoomedPart_;
    QRect zoomedRect_;
    QImage loupePixels_;
    QRect loupePixelsRect_;
    // The loupe pointed through, held still while the button is down.
    std::optional<Loupe> heldLoupe_;
    // Where a middle-button drag started, and the scroll bars' values then.
    std::optional<QPointF> panFrom_;
    QPoint panValues_;
    // Wheel turns not yet a whole step of zoom, in eighths of a degree.
    int wheelZoom_ = 0;
};
