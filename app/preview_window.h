#pragma once

#include "app/kept_images.h"
#include "app/one_task_at_a_time.h"
#include "app/preview_drawing.h"
#include "glyphane/image_text_pair.h"
#include "glyphane/pair_preview.h"

#include <QImage>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class ElidedLabel;
class PreviewPicture;
class QPushButton;
class TextLookPanel;
class WindowSettings;

// The preview window, "Aperçu - Glyphane": one pair of the list at a time, its
// image scaled to fit the window with the text drawn as the run would draw it
// (DrawPreview), and under it a line naming the pair or saying what went wrong. It
// opens on the first pair whose image can be read; "Précédent" and "Suivant", or the
// Left and Right keys whatever control has the focus, step through the list, Home
// and End go to its ends, Page Up and Page Down ten pairs at a time (PreviewKeys).
//
// It writes nothing. Images are decoded off the UI thread, one at a time, the last
// asked for first; the pictures of those seen are kept (KeptImages), so that going
// back is instant. While an image is prepared the line says so and the picture is
// empty or a sketch of it (LoadPairSketch) until its exact picture replaces it; the
// sketch takes no clicks: the text is only ever placed through the picture of the
// image the line names.
//
// It draws with the settings as they stand (WindowSettings), and follows their
// changes while shown. A change of the settings shows at once, the text drawn straight onto the clean
// picture at its scale (CaptionPicture), whatever the text's size; that stand-in is
// also what a kept image shows first when the user comes back to it. The exact
// picture follows, redrawn off the UI thread from the decoded image for only the
// part the text may reach, once the user pauses: a value typed past is never
// redrawn exactly, and an exact picture made for settings changed since is dropped.
// The list is read again each time the window is shown and whenever its path
// changes; a hidden window keeps no image.
//
// A press on the picture, and a drag, set x and y in the settings, both at once, to
// put the text's anchor point on the image pixel under the pointer, at any zoom
// (PreviewPicture); the zoom's controls stand beside the line (ZoomControls).
//
// Under the picture, its TextLookPanel writes into the settings those the main
// window has no field for (anchor, size unit, outline, shadow, box, opacity, the
// texts' fields) and the choice to keep a JPEG as JPEG.
class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    // How the preview decodes a pair's image: LoadPairImage, save in tests.
    using ImageLoader = std::function<PairImage(const ImageTextPair&)>;
    // How it makes a quick sketch of it, for a picture box: LoadPairSketch, save in tests.
    using SketchLoader = std::function<std::optional<QImage>(const ImageTextPair&, QSize)>;
    // How it draws an exact picture: DrawPreview, save in tests.
    using PictureDrawer = std::function<QImage(const QImage& image, const QImage& clean, const std::string& text,
                                               const OverlayFields& fields)>;

    // `settings` must outlive the window.
    PreviewWindow(WindowSettings& settings, QWidget* parent, ImageLoader loadImage = LoadPairImage,
                  SketchLoader loadSketch = LoadPairSketch, PictureDrawer draw = DrawPreview);
    ~PreviewWindow() override;

    // Where the parent window stands: where the program placed it, which the
    // preview may change to make room beside it, or where the user moved it.
    enum class ParentPlace { kByProgram, kByUser };

    // Shows the window, placed beside its parent on the parent's screen at each
    // opening (PlaceSideBySide), wherever the parent has moved since; raises it where
    // it is already shown.
    void Present(ParentPlace parent);

    // While a run is under way the text is not placed by a click, and the picture
    // says so; stepping goes on.
    void SetRunUnderWay(bool underWay);

    // Told, on the UI thread, of each exact picture made: the fields it was drawn
    // with, and whether it was shown or dropped as stale. For tests and benchmarks.
    using ExactPictureWatch = std::function<void(const OverlayFields& drawnWith, bool shown)>;
    void WatchExactPictures(ExactPictureWatch watch) { exactWatch_ = std::move(watch); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Picture;

    void PlaceBesideParent(ParentPlace parent);
    void FollowSettings();
    void PlaceTextAt(QPoint pixel);
    void OpenList();
    void OnListOpened(std::optional<PairList> pairs);
    void Step(int pairs);
    void GoTo(std::size_t pair);
    void ShowPair();
    // Shows what stands in for the pair's exact picture until it is made.
    void ShowSketch(QImage sketch);
    // Shows the kept clean picture with the text drawn at its scale, where there is one.
    void ShowStandIn();
    void ClearPicture();
    void AskImage(std::size_t pair);
    void OnImageLoaded(unsigned list, std::size_t pair, PairImage image);
    void AskSketch(std::size_t pair);
    void OnSketchLoaded(unsigned list, std::size_t pair, std::optional<QImage> sketch);
    // A pair's image or sketch (`Loaded`), made off the UI thread for the picture box
    // given, and handed to `onLoaded` on the UI thread.
    using IsKept = bool (KeptImages::*)(std::size_t pair) const;
    template <typename Loaded>
    void AskLoad(OneTaskAtATime& loads, std::size_t pair, std::function<Loaded(const ImageTextPair&, QSize)> load,
                 void (PreviewWindow::*onLoaded)(unsigned list, std::size_t pair, Loaded loaded), IsKept kept);
    void RequestPicture();
    void StartPicture();
    void OnPictureMade(unsigned list, std::size_t pair, unsigned changes, Picture picture);
    void ShowRefusedImage(const FailureReason& refusal);
    void UpdateButtons();
    QString ImagePathShown() const;
    // The text of the pair shown as the run will draw it: with « Champs de la
    // photo », its fields filled from its photograph, read once a list.
    const std::string& TextShown();
    // "n / count : " and `about`, for the pair shown.
    QString PairLine(const QString& about) const;
    // « — texte coupé par le bord droit » and the like, or nothing.
    static QString WarningsShown(const std::vector<PairWarning>& warnings);

    ImageLoader loadImage_;
    SketchLoader loadSketch_;
    PictureDrawer draw_;
    WindowSettings& settings_;
    // The path of the list last opened.
    QString listFilePath_;
    PairList pairs_;
    std::vector<std::optional<std::string>> filledTexts_;  // by pair, once filled
    std::size_t pairIndex_ = 0;
    // Until a list opens, the first pair whose image can be read is looked for.
    bool seekingReadable_ = false;
    // The pair whose exact picture is shown, if one is.
    std::optional<std::size_t> pictured_;
    // The pair whose sketch, or stand-in, stands in for it now, if one does.
    std::optional<std::size_t> sketched_;
    KeptImages kept_;
    // Counts the changes of the settings: an exact picture made before the last one
    // is stale.
    unsigned changes_ = 0;
    QTimer standIn_;
    QTimer typingPause_;
    ExactPictureWatch exactWatch_;
    // Counts the lists opened: a result for an earlier one is stale.
    unsigned list_ = 0;
    OneTaskAtATime listOpenings_;
    OneTaskAtATime decodes_;
    OneTaskAtATime sketches_;
    OneTaskAtATime pictures_;
    // The size the preview opens at where there is room: its first, or the user's.
    QSize wanted_;
    // The size its last placement gave it.
    QSize placedSize_;

    PreviewPicture* picture_ = nullptr;
    TextLookPanel* look_ = nullptr;
    ElidedLabel* line_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    // Last, so that they are destroyed first: their destructors wait for the
    // tasks, which use the loaders and the drawer. Pictures have a pool of their own, so that a
    // redraw never waits behind a decode.
    QThreadPool loads_;
    QThreadPool drawing_;
};
