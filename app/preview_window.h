#pragma once

#include "app/preview_drawing.h"
#include "glyphane/image_text_pair.h"
#include "glyphane/pair_preview.h"

#include <QImage>
#include <QThreadPool>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <optional>

class PreviewPicture;
class QLabel;
class QPushButton;

// The preview window, "Aperçu - Glyphane": one pair of the list at a time, its
// image scaled to fit the window with the text drawn as the run would draw it
// (CaptionPairImage), and under it a line naming the pair or saying what went
// wrong. It opens on the first pair whose image can be read; "Précédent" and
// "Suivant", or the Left and Right keys, step through the list.
//
// It writes nothing. Each image is decoded once, off the UI thread, and kept: a
// change of the settings only draws the text again, on a copy, and scales it, off
// the UI thread too. Until a new picture is ready the previous one stays; results
// overtaken by a later change are dropped. The list is read again each time the
// window is shown and whenever its path changes; a hidden window keeps no image.
//
// A press on the picture, and a drag, emit TextPlaced with the image pixel under
// the pointer.
class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    // How the preview decodes a pair's image: LoadPairImage, save in tests.
    using ImageLoader = std::function<std::optional<QImage>(const ImageTextPair&)>;

    explicit PreviewWindow(QWidget* parent, ImageLoader loadImage = LoadPairImage);
    ~PreviewWindow() override;

    // Takes the settings the picture is drawn with; a shown preview follows them.
    void SetSettings(const PreviewSettings& settings);

    // Shows the window beside its parent, or raises it where it is already shown.
    void Present();

signals:
    void TextPlaced(QPoint pixel);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Opening;

    void OpenList();
    void OnListOpened(const Opening& opening);
    void Step(int pairs);
    void OnImageLoaded(std::optional<QImage> image);
    void RequestPicture();
    void StartPicture();
    void OnPictureMade(unsigned imageGeneration, PreviewDrawing drawn, QSize imageSize);
    void ShowUnreadableImage();
    void UpdateButtons();
    QString ImagePathShown() const;
    // "n / count : " and `about`, for the pair shown.
    QString PairLine(const QString& about) const;

    ImageLoader loadImage_;
    PreviewSettings settings_;
    PairList pairs_;
    std::size_t pairIndex_ = 0;
    std::optional<QImage> image_;  // the pair's decoded image, once it is
    QImage canvas_;                // what the last picture was drawn on, for the next one
    // Counts the lists and images asked for: a result of an earlier one is stale.
    unsigned imageGeneration_ = 0;
    bool pictureUnderWay_ = false;
    bool pictureWanted_ = false;
    bool placed_ = false;

    PreviewPicture* picture_ = nullptr;
    QLabel* line_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    // Last, so that it is destroyed first: its destructor waits for the tasks,
    // which use loadImage_.
    QThreadPool tasks_;
};
