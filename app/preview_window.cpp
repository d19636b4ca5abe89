#include "app/preview_window.h"

#include "app/elided_label.h"
#include "app/frame_extents.h"
#include "app/preview_picture.h"
#include "app/preview_placement.h"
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

#include <new>
#include <utility>

namespace {

const QString kListNotReadText = QStringLiteral("Erreur à l'ouverture du fichier");
const QString kEmptyListText = QStringLiteral("Aucune image dans la liste");
const QString kPlacingDuringRunText = QStringLiteral(
    "Placement impossible pendant l'incrustation : elle utilise la position du texte fixée à son lancement.");

constexpr QSize kInitialSize(640, 480);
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
    std::optional<ListReading> list = ReadPairList(path);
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
    QSize imageSize;
};

PreviewWindow::PreviewWindow(QWidget* parent, ImageLoader loadImage, SketchLoader loadSketch)
    : QWidget(parent, Qt::Window), loadImage_(std::move(loadImage)), loadSketch_(std::move(loadSketch))
{
    setWindowTitle(QStringLiteral("Aperçu - Glyphane"));
    picture_ = new PreviewPicture(this);
    line_ = new ElidedLabel(this);
    line_->setObjectName(QStringLiteral("PreviewLine"));
    previous_ = new QPushButton(QStringLiteral("Précédent"), this);
    next_ = new QPushButton(QStringLiteral("Suivant"), this);
    // The window keeps the keyboard, so that Left and Right always step.
    for (QPushButton* button : {previous_, next_})
        button->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::StrongFocus);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previous_);
    buttons->addWidget(next_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture_, 1);
    layout->addWidget(line_);
    layout->addLayout(buttons);
    resize(kInitialSize);
    UpdateButtons();

    connect(previous_, &QPushButton::clicked, this, [this] { Step(-1); });
    connect(next_, &QPushButton::clicked, this, [this] { Step(1); });
    connect(picture_, &PreviewPicture::PixelPointed, this, &PreviewWindow::TextPlaced);
    connect(picture_, &PreviewPicture::Resized, this, &PreviewWindow::RequestPicture);
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::SetSettings(const PreviewSettings& settings)
{
    const bool otherList = settings.listFilePath != settings_.listFilePath;
    settings_ = settings;
    if (!isVisible())
        return;
    if (otherList)
        OpenList();
    else
        RequestPicture();
}

void PreviewWindow::SetRunUnderWay(bool underWay)
{
    picture_->RefusePointing(underWay ? kPlacingDuringRunText : QString());
}

void PreviewWindow::Present(ParentPlace parent)
{
    if (!placed_) {
        placed_ = true;
        PlaceBesideParent(parent);
    }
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
        PlaceSideBySide({main->frameGeometry(), fields, parent == ParentPlace::kByProgram}, size().grownBy(frame),
                        kNarrowestBesideParent + frameWidth, minimumSizeHint().width() + frameWidth,
                        main->screen()->availableGeometry());
    if (placed.main != main->frameGeometry())
        main->setGeometry(placed.main.marginsRemoved(mainMargins));
    setGeometry(placed.preview.marginsRemoved(frame));
}

void PreviewWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    OpenList();
}

// A hidden preview holds no photograph: it reads its list again when shown.
void PreviewWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    ++list_;
    kept_.Clear();
    pictured_.reset();
    ClearPicture();
}

void PreviewWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Left)
        Step(-1);
    else if (event->key() == Qt::Key_Right)
        Step(1);
    else
        QWidget::keyPressEvent(event);
}

// Until the new list is read, the line and the picture still show the same pair of
// the old one.
void PreviewWindow::OpenList()
{
    const unsigned list = ++list_;
    kept_.Clear();
    listOpenings_.Ask([this, list, path = settings_.listFilePath] {
        if (list != list_) {
            listOpenings_.Done();
            return;
        }
        QtConcurrent::run(&loads_, ReadPairs, path).then(this, [this, list](std::optional<PairList> pairs) {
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

void PreviewWindow::Step(int pairs)
{
    const auto index = static_cast<std::ptrdiff_t>(pairIndex_) + pairs;
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(pairs_.size()))
        return;
    seekingReadable_ = false;
    pairIndex_ = static_cast<std::size_t>(index);
    UpdateButtons();
    ShowPair();
}

// The line names the pair at once. Its picture follows: from the kept image within
// moments, showing meanwhile the clean picture made of it before; otherwise once
// decoded, a sketch standing in meanwhile. Until the exact picture is shown the line
// says it is being prepared, and whatever stands in stays: the picture is never
// blank between the two.
void PreviewWindow::ShowPair()
{
    pictured_.reset();
    const KeptImages::Kept* kept = kept_.Use(pairIndex_);
    if (kept != nullptr && !kept->image) {
        ShowRefusedImage(kept->refusal);
        return;
    }
    line_->SetLine(PairLine(QStringLiteral("préparation de « %1 »…").arg(ImagePathShown())));
    if (kept != nullptr && !kept->clean.isNull())
        ShowSketch(kept->clean);
    else if (sketched_ != pairIndex_)
        ClearPicture();
    if (kept != nullptr) {
        RequestPicture();
    } else {
        AskSketch(pairIndex_);
        AskImage(pairIndex_);
    }
}

void PreviewWindow::ShowSketch(QImage sketch)
{
    sketched_ = pairIndex_;
    picture_->SetSketch(std::move(sketch));
}

void PreviewWindow::ClearPicture()
{
    sketched_.reset();
    picture_->Clear();
}

void PreviewWindow::AskImage(std::size_t pair)
{
    AskLoad(decodes_, pair, [load = loadImage_](const ImageTextPair& toLoad, QSize) { return load(toLoad); },
            &PreviewWindow::OnImageLoaded);
}

// An image decoded for a pair the user has left is kept all the same: the user may
// well come back to it.
void PreviewWindow::OnImageLoaded(unsigned list, std::size_t pair, PairImage image)
{
    if (list != list_)
        return;
    const bool readable = image.image.has_value();
    kept_.Keep(pair, std::move(image.image), std::move(image.refusal), pair == pairIndex_);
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
    AskLoad(sketches_, pair,
            [load = loadSketch_](const ImageTextPair& toLoad, QSize box) {
                return PairImage{TryToSketch(load, toLoad, box), {}};
            },
            &PreviewWindow::OnSketchLoaded);
}

// A load asked for while another of its kind is under way waits for it, and is
// dropped if the user has moved on to another pair by then. It is given the picture
// box as it is when it starts.
void PreviewWindow::AskLoad(OneTaskAtATime& loads, std::size_t pair, PairLoad load, OnPairLoaded onLoaded)
{
    loads.Ask([this, &loads, list = list_, pair, load = std::move(load), onLoaded] {
        if (list != list_ || pair != pairIndex_ || kept_.Has(pair)) {
            loads.Done();
            return;
        }
        QtConcurrent::run(&loads_, load, pairs_[pair], picture_->size())
            .then(this, [this, &loads, list, pair, onLoaded](PairImage loaded) {
                (this->*onLoaded)(list, pair, std::move(loaded));
                loads.Done();
            });
    });
}

void PreviewWindow::OnSketchLoaded(unsigned list, std::size_t pair, PairImage sketch)
{
    if (list == list_ && pair == pairIndex_ && sketch.image && !pictured_ && sketched_ != pair)
        ShowSketch(std::move(*sketch.image));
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
    if (kept == nullptr || !kept->image || !isVisible() || box.isEmpty()) {
        pictures_.Done();
        return;
    }
    const QSize imageSize = kept->image->size();
    const bool cleanFits = kept->clean.size() == FittedRect(imageSize, box).size();
    QtConcurrent::run(&drawing_, [image = *kept->image, clean = cleanFits ? kept->clean : QImage(), box,
                                  text = pairs_[pairIndex_].text, settings = settings_] {
        Picture picture{{}, clean.isNull() ? ScaleToFit(image, box) : clean, image.size()};
        picture.shown = DrawPreview(image, picture.clean, text, settings.overlay);
        return picture;
    }).then(this, [this, list = list_, pair = pairIndex_](Picture picture) {
        OnPictureMade(list, pair, std::move(picture));
        pictures_.Done();
    });
}

void PreviewWindow::OnPictureMade(unsigned list, std::size_t pair, Picture picture)
{
    if (list != list_)
        return;
    kept_.KeepClean(pair, std::move(picture.clean));
    if (pair != pairIndex_ || picture.shown.isNull())
        return;
    if (pictured_ != pair)
        line_->SetLine(PairLine(ImagePathShown()));
    pictured_ = pair;
    sketched_.reset();
    picture_->SetPicture(std::move(picture.shown), picture.imageSize);
}

// In the run's words, and with no picture: not even a sketch made before the decode
// found the image refused.
void PreviewWindow::ShowRefusedImage(const FailureReason& refusal)
{
    pictured_.reset();
    ClearPicture();
    line_->SetLine(PairLine(DescribeFailure({pairIndex_ + 1, pairs_[pairIndex_], PairFailure::kImageNotReadable, refusal})));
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

QString PreviewWindow::PairLine(const QString& about) const
{
    return QStringLiteral("%1 / %2 : %3").arg(pairIndex_ + 1).arg(pairs_.size()).arg(about);
}
