#include "app/preview_window.h"

#include "app/elided_label.h"
#include "app/frame_extents.h"
#include "app/preview_keys.h"
#include "app/preview_picture.h"
#include "app/preview_placement.h"
#include "app/queued_result.h"
#include "app/text_look_panel.h"
#include "app/window_settings.h"
#include "app/zoom_controls.h"
#include "glyphane/list_file.h"
#include "glyphane/run_outcome.h"
#include "glyphane/utf8_text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <new>
#include <utility>

namespace {

const QString kListNotReadText = ListNotReadText();
const QString kEmptyListText = QStringLiteral("Aucune image dans la liste");
const QString kPlacingDuringRunText = QStringLiteral(
    "Placement impossible pendant l'incrustation : elle utilise la position du texte fixée à son lancement.");

constexpr QSize kInitialSize(640, 480);
// Keys typed in a row come faster than this: the exact picture waits for a pause as
// long, so that « 500 » typed is redrawn exactly once, for 500, the stand-in showing
// 5 and 50 meanwhile.
constexpr int kTypingPauseMs = 100;
// Narrower, the picture of a landscape photograph is too small to judge a caption by.
constexpr int kNarrowestBesideParent = 400;

// A sketch short of memory is no sketch: the image itself may still decode.
std::optional<QImage> TryToSketch(const PreviewWindow::SketchLoader& load, const ImageTextPair& pair, QSize box)
{
    try {
        return load(pair, box);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<PairList> ReadPairs(const QString& path)
{
    OrRefusal<ListReading> list = ReadPairList(path);
    if (!list)
        return std::nullopt;
    list->file.Close();
    return std::move(list->pairs);
}

}  // namespace

// A picture made off the UI thread, with the clean picture it was drawn on.
struct PreviewWindow::Picture {
    QImage shown;
    QImage clean;
    CaptionedImage captioned;
    // What the run would warn of the text on this image, in its words.
    std::vector<PairWarning> warnings;
};

PreviewWindow::PreviewWindow(WindowSettings& settings, QWidget* parent, ImageLoader loadImage,
                             SketchLoader loadSketch, PictureDrawer draw)
    : QWidget(parent, Qt::Window),
      loadImage_(std::move(loadImage)),
      loadSketch_(std::move(loadSketch)),
      draw_(std::move(draw)),
      settings_(settings)
{
    setWindowTitle(QStringLiteral("Aperçu - Glyphane"));
    picture_ = new PreviewPicture(this);
    look_ = new TextLookPanel(settings_, this);
    line_ = new ElidedLabel(this);
    line_->setObjectName(QStringLiteral("PreviewLine"));
    previous_ = new QPushButton(QStringLiteral("Précédent"), this);
    next_ = new QPushButton(QStringLiteral("Suivant"), this);
    // The window keeps the keyboard: the buttons' own keys are PreviewKeys'.
    for (QPushButton* button : {previous_, next_})
        button->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::StrongFocus);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previous_);
    buttons->addWidget(next_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture_, 1);
    layout->addWidget(look_);
    // The zoom shares the line's row, which elides, so that the window can still
    // narrow to stand beside the main one.
    auto* lineRow = new QHBoxLayout;
    lineRow->addWidget(line_, 1);
    lineRow->addWidget(new ZoomControls(*picture_, this));
    layout->addLayout(lineRow);
    layout->addLayout(buttons);
    resize(kInitialSize);
    wanted_ = kInitialSize;
    UpdateButtons();
    // Changes made in one go, as a click sets both x and y, are shown once.
    standIn_.setSingleShot(true);
    standIn_.setInterval(0);
    typingPause_.setSingleShot(true);
    typingPause_.setInterval(kTypingPauseMs);
    connect(&standIn_, &QTimer::timeout, this, &PreviewWindow::ShowStandIn);
    connect(&typingPause_, &QTimer::timeout, this, &PreviewWindow::RequestPicture);

    new PreviewKeys(*this, {[this](int pairs) { Step(pairs); }, [this] { GoTo(0); },
                            [this] { GoTo(pairs_.empty() ? 0 : pairs_.size() - 1); }});
    connect(previous_, &QPushButton::clicked, this, [this] { Step(-1); });
    connect(next_, &QPushButton::clicked, this, [this] { Step(1); });
    connect(picture_, &PreviewPicture::PixelPointed, this, &PreviewWindow::PlaceTextAt);
    connect(&settings_, &WindowSettings::Changed, this, &PreviewWindow::FollowSettings);
    connect(picture_, &PreviewPicture::Resized, this, &PreviewWindow::RequestPicture);
}

PreviewWindow::~PreviewWindow() = default;

// A hidden preview reads the settings when it is shown.
void PreviewWindow::FollowSettings()
{
    if (!isVisible())
        return;
    if (settings_.ListFilePath() != listFilePath_) {
        OpenList();
        return;
    }
    ++changes_;
    standIn_.start();
    typingPause_.start();
}

// The settings' one change draws the picture once, never with only one of x and y new.
void PreviewWindow::PlaceTextAt(QPoint pixel)
{
    settings_.SetPosition(look_->OffsetPlacingAt(pixel, picture_->ImageSize()));
}

// The run has read the look as it stood when it started, as it read the fields.
void PreviewWindow::SetRunUnderWay(bool underWay)
{
    picture_->RefusePointing(underWay ? kPlacingDuringRunText : QString());
    look_->setEnabled(!underWay);
}

// Each opening is placed anew: the main window may have moved since the last, and
// the preview must not come back over its fields.
void PreviewWindow::Present(ParentPlace parent)
{
    if (!isVisible())
        PlaceBesideParent(parent);
    show();
    raise();
    activateWindow();
}

// The preview's own frame is not drawn before it is shown: it is asked of the
// window manager, or else taken to be as wide as the main window's, which the same
// window manager drew. Both windows are placed by their own rectangles, which the
// window manager frames where they stand.
void PreviewWindow::PlaceBesideParent(ParentPlace parent)
{
    QWidget* main = parentWidget();
    if (main == nullptr)
        return;
    winId();
    const QWindow* mainWindow = main->windowHandle();
    const QMargins mainMargins = mainWindow != nullptr ? mainWindow->frameMargins() : QMargins();
    const QMargins frame = FrameExtentsBeforeShowing(*windowHandle()).value_or(mainMargins);
    const QRect fields(main->mapToGlobal(main->childrenRect().topLeft()), main->childrenRect().size());
    const int frameWidth = frame.left() + frame.right();
    const SideBySide placed =
        PlaceSideBySide({main->frameGeometry(), fields, parent == ParentPlace::kByProgram}, wanted_.grownBy(frame),
                        kNarrowestBesideParent + frameWidth, minimumSizeHint().width() + frameWidth,
                        main->screen()->availableGeometry());
    if (placed.main != main->frameGeometry())
        main->setGeometry(placed.main.marginsRemoved(mainMargins));
    setGeometry(placed.preview.marginsRemoved(frame));
    placedSize_ = size();
}

// The window, not the first control of its panel, has the keys when it opens, so
// that Left and Right step through the list; Tab reaches the panel.
void PreviewWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setFocus();
    OpenList();
}

// A hidden preview holds no photograph: it reads its list again when shown.
void PreviewWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A size the user gave is asked for again at the next opening; one narrowed to
    // make room is not kept for an opening that has more.
    if (size() != placedSize_)
        wanted_ = size();
    standIn_.stop();
    typingPause_.stop();
    ++list_;
    kept_.Clear();
    pictured_.reset();
    ClearPicture();
}

// Until the new list is read, the line and the picture still show the same pair of
// the old one.
void PreviewWindow::OpenList()
{
    const unsigned list = ++list_;
    kept_.Clear();
    listFilePath_ = settings_.ListFilePath();
    listOpenings_.Ask([this, list, path = listFilePath_] {
        if (list != list_) {
            listOpenings_.Done();
            return;
        }
        HandleWhenDone(QtConcurrent::run(&loads_, ReadPairs, path), this, [this, list](std::optional<PairList> pairs) {
            if (list == list_)
                OnListOpened(std::move(pairs));
            listOpenings_.Done();
        });
    });
}

void PreviewWindow::OnListOpened(std::optional<PairList> pairs)
{
    pictured_.reset();
    pairs_ = pairs ? std::move(*pairs) : PairList();
    filledTexts_.assign(pairs_.size(), std::nullopt);
    pairIndex_ = 0;
    UpdateButtons();
    if (pairs_.empty()) {
        ClearPicture();
        line_->SetLine(pairs ? kEmptyListText : kListNotReadText);
        return;
    }
    seekingReadable_ = true;
    ShowPair();
}

// A step past either end stops there, so that Page Down near the end goes to the last.
void PreviewWindow::Step(int pairs)
{
    const std::ptrdiff_t last = std::max<std::ptrdiff_t>(0, std::ssize(pairs_) - 1);
    const std::ptrdiff_t index = static_cast<std::ptrdiff_t>(pairIndex_) + pairs;
    GoTo(static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(index, 0, last)));
}

void PreviewWindow::GoTo(std::size_t pair)
{
    if (pair >= pairs_.size() || pair == pairIndex_)
        return;
    seekingReadable_ = false;
    pairIndex_ = pair;
    UpdateButtons();
    ShowPair();
}

// The line names the pair at once. Its picture follows: a kept image shows its clean
// picture with the stand-in text at once, and its exact picture within moments, or
// once decoded again where its pixels were dropped; another, once decoded, a sketch
// standing in meanwhile. Until the exact picture is shown the line says it is being
// prepared, and whatever stands in stays: the picture is never blank between the two.
void PreviewWindow::ShowPair()
{
    pictured_.reset();
    const KeptImages::Kept* kept = kept_.Use(pairIndex_);
    if (kept != nullptr && !kept->readable) {
        ShowRefusedImage(kept->refusal);
        return;
    }
    line_->SetLine(PairLine(QStringLiteral("préparation de « %1 »…").arg(ImagePathShown())));
    if (kept != nullptr && !kept->clean.isNull())
        ShowStandIn();
    else if (sketched_ != pairIndex_)
        ClearPicture();
    if (kept == nullptr)
        AskSketch(pairIndex_);
    if (kept_.Decoded(pairIndex_))
        RequestPicture();
    else
        AskImage(pairIndex_);
}

void PreviewWindow::ShowSketch(QImage sketch)
{
    sketched_ = pairIndex_;
    picture_->SetSketch(std::move(sketch));
}

// The stand-in takes clicks: the clean picture is the exact picture's, without text,
// so a click maps to the same image pixel.
void PreviewWindow::ShowStandIn()
{
    const KeptImages::Kept* kept = pairs_.empty() || !isVisible() ? nullptr : kept_.Use(pairIndex_);
    if (kept == nullptr || kept->clean.isNull())
        return;
    sketched_ = pairIndex_;
    const std::string& text = TextShown();
    const OverlayFields& fields = settings_.Fields();
    picture_->SetPicture(CaptionPicture(kept->clean, kept->imageSize, text, fields), kept->imageSize,
                         {kept->image, text, fields});
}

void PreviewWindow::ClearPicture()
{
    sketched_.reset();
    picture_->Clear();
}

void PreviewWindow::AskImage(std::size_t pair)
{
    AskLoad<PairImage>(decodes_, pair, [load = loadImage_](const ImageTextPair& toLoad, QSize) { return load(toLoad); },
                       &PreviewWindow::OnImageLoaded, &KeptImages::Decoded);
}

// An image decoded for a pair the user has left is kept all the same where its
// pixels fit beside those kept: the user may well come back to it.
void PreviewWindow::OnImageLoaded(unsigned list, std::size_t pair, PairImage image)
{
    if (list != list_)
        return;
    const bool readable = image.image.has_value();
    kept_.Keep(pair, readable ? std::move(*image.image) : QImage(), std::move(image.refusal), pair == pairIndex_);
    if (pair != pairIndex_)
        return;
    if (!readable && seekingReadable_) {
        // The list opens on its first readable pair, or on its first pair if none is.
        seekingReadable_ = pairIndex_ + 1 < pairs_.size();
        pairIndex_ = seekingReadable_ ? pairIndex_ + 1 : 0;
        UpdateButtons();
    } else {
        seekingReadable_ = false;
    }
    ShowPair();
}

void PreviewWindow::AskSketch(std::size_t pair)
{
    AskLoad<std::optional<QImage>>(
        sketches_, pair,
        [load = loadSketch_](const ImageTextPair& toLoad, QSize box) { return TryToSketch(load, toLoad, box); },
        &PreviewWindow::OnSketchLoaded, &KeptImages::Has);
}

// A load asked for while another of its kind is under way waits for it, and is
// dropped if the user has moved on to another pair by then, or if what it makes is
// `kept` by then. It is given the picture box as it is when it starts.
template <typename Loaded>
void PreviewWindow::AskLoad(OneTaskAtATime& loads, std::size_t pair,
                            std::function<Loaded(const ImageTextPair&, QSize)> load,
                            void (PreviewWindow::*onLoaded)(unsigned list, std::size_t pair, Loaded loaded), IsKept kept)
{
    loads.Ask([this, &loads, list = list_, pair, load = std::move(load), onLoaded, kept] {
        if (list != list_ || pair != pairIndex_ || (kept_.*kept)(pair)) {
            loads.Done();
            return;
        }
        HandleWhenDone(QtConcurrent::run(&loads_, load, pairs_[pair], picture_->size()), this,
                       [this, &loads, list, pair, onLoaded](Loaded loaded) {
                           (this->*onLoaded)(list, pair, std::move(loaded));
                           loads.Done();
                       });
    });
}

void PreviewWindow::OnSketchLoaded(unsigned list, std::size_t pair, std::optional<QImage> sketch)
{
    if (list == list_ && pair == pairIndex_ && sketch && !pictured_ && sketched_ != pair)
        ShowSketch(std::move(*sketch));
}

// One picture is made at a time; changes meanwhile are folded into the next one,
// made from the settings as they stand once the one under way is done.
void PreviewWindow::RequestPicture()
{
    if (isVisible())
        pictures_.Ask([this] { StartPicture(); });
}

void PreviewWindow::StartPicture()
{
    const KeptImages::Kept* kept = pairs_.empty() ? nullptr : kept_.Use(pairIndex_);
    const QSize box = picture_->size();
    if (kept == nullptr || kept->image.isNull() || !isVisible() || box.isEmpty()) {
        pictures_.Done();
        return;
    }
    const bool cleanFits = kept->clean.size() == FittedRect(kept->imageSize, box).size();
    QFuture<Picture> drawn = QtConcurrent::run(&drawing_, [image = kept->image, clean = cleanFits ? kept->clean : QImage(),
                                                         box, pair = pairs_[pairIndex_], text = TextShown(),
                                                         fields = settings_.Fields(), output = settings_.Output(),
                                                         draw = draw_] {
        Picture picture{{}, clean.isNull() ? ScaleToFit(image, box) : clean, {image, text, fields}};
        // A JPEG kept as JPEG shows the run's own coding of the MCUs under the text:
        // its colours there are the file's, not the PNG's. Its text is the one shown,
        // its fields filled already.
        OverlayFields asShown = fields;
        asShown.look.textFields = false;
        if (std::optional<QImage> kept = LoadKeptJpegImage({pair.imagePath, text}, asShown, output)) {
            picture.captioned = {std::move(*kept), text, fields, true};
            picture.shown = ScaleToFit(picture.captioned.image, box);
        } else {
            picture.shown = draw(image, picture.clean, text, fields);
        }
        picture.warnings = PairCaptionWarnings(image, text, fields);
        return picture;
    });
    HandleWhenDone(std::move(drawn), this, [this, list = list_, pair = pairIndex_, changes = changes_](Picture picture) {
        OnPictureMade(list, pair, changes, std::move(picture));
        pictures_.Done();
    });
}

// A picture made for settings changed since would undo the stand-in of the newer
// ones: the pause after the change asks for another.
void PreviewWindow::OnPictureMade(unsigned list, std::size_t pair, unsigned changes, Picture picture)
{
    if (list != list_)
        return;
    kept_.KeepClean(pair, std::move(picture.clean));
    const bool shown = pair == pairIndex_ && changes == changes_ && !picture.shown.isNull();
    if (exactWatch_)
        exactWatch_(picture.captioned.fields, shown);
    if (!shown)
        return;
    line_->SetLine(PairLine(ImagePathShown() + WarningsShown(picture.warnings)));
    pictured_ = pair;
    sketched_.reset();
    const QSize imageSize = picture.captioned.image.size();
    picture_->SetPicture(std::move(picture.shown), imageSize, std::move(picture.captioned));
}

// In the run's words, and with no picture: not even a sketch made before the decode
// found the image refused.
void PreviewWindow::ShowRefusedImage(const FailureReason& refusal)
{
    pictured_.reset();
    ClearPicture();
    line_->SetLine(
        PairLine(DescribeFailure({pairIndex_ + 1, pairs_[pairIndex_], PairFailure::kImageNotReadable, refusal})),
        ElidedLabel::Fit::kWrapped);
}

void PreviewWindow::UpdateButtons()
{
    previous_->setEnabled(pairIndex_ > 0);
    next_->setEnabled(pairIndex_ + 1 < pairs_.size());
}

QString PreviewWindow::ImagePathShown() const
{
    return TextFromUtf8(pairs_[pairIndex_].imagePath);
}

// Reading a photograph's fields maps only the pages of its metadata, which takes
// moments even for a large file; the text is kept for the list's life.
const std::string& PreviewWindow::TextShown()
{
    const ImageTextPair& pair = pairs_[pairIndex_];
    if (!settings_.Fields().look.textFields)
        return pair.text;
    std::optional<std::string>& filled = filledTexts_[pairIndex_];
    if (!filled)
        filled = CaptionAsDrawn(pair, pairIndex_ + 1, pairs_.size(), settings_.Fields());
    return *filled;
}

// After the path, so that the line's middle, elided first, is the path's.
QString PreviewWindow::WarningsShown(const std::vector<PairWarning>& warnings)
{
    QStringList words;
    for (const PairWarning warning : warnings)
        words << CaptionWarningText(warning);
    return words.isEmpty() ? QString() : QStringLiteral(" — ") + words.join(QStringLiteral(", "));
}

QString PreviewWindow::PairLine(const QString& about) const
{
    return QStringLiteral("%1 / %2 : %3").arg(pairIndex_ + 1).arg(pairs_.size()).arg(about);
}
