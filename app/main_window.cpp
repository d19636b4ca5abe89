#include "app/main_window.h"

#include "app/about_box.h"
#include "app/color_button.h"
#include "app/dialog_font.h"
#include "app/dialog_units.h"
#include "app/digit_key_filter.h"
#include "app/discard_qt_settings.h"
#include "app/elided_label.h"
#include "app/frame_extents.h"
#include "app/input_blocker.h"
#include "app/list_file_chooser.h"
#include "app/list_file_field.h"
#include "app/number_field.h"
#include "app/off_ui_thread.h"
#include "app/preview_window.h"
#include "app/res/app_icon.h"
#include "app/run_progress_bar.h"
#include "app/scoped_cursor.h"
#include "app/scoped_window_cursor.h"
#include "app/text_look_panel.h"
#include "app/ui_thread_reporter.h"
#include "glyphane/caption_fields.h"
#include "glyphane/overlay_run.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <new>
#include <optional>

namespace {

const QString kStepChooseText = QStringLiteral(
    "1) Choisir un fichier texte (glisser/déposer ou nom complet) contenant une ligne par "
    "image, avec sur chaque ligne le chemin complet vers une image (JPG, BMP, TIF, PNG en "
    "RGB 24bpp) et, séparé par un espace, le texte à incruster.");
const QString kStepGenerateText = QStringLiteral(
    "3) Générer les images incrustées. Elles sont sauvées en format PNG (RGB, 24bpp), avec "
    "comme nom celui du fichier original suffixé par \"_txt.png\". Attention: fichiers "
    "existants remplacés le cas échéant.");
const QString kOutOfMemoryText =
    QStringLiteral("Mémoire insuffisante : l'incrustation a été interrompue.");
const QString kStopQuestion = QStringLiteral("Arrêter l'incrustation après les images en cours ?");
const QString kStoppingText = QStringLiteral("Arrêt après les images en cours…");

constexpr Qt::WindowFlags kWindowFlags = Qt::Dialog | Qt::CustomizeWindowHint
                                         | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                         | Qt::WindowCloseButtonHint;

// The summary box's sentence: the failures, or the warnings of a run that wrote
// every image.
QString SummaryText(const RunOutcome& outcome)
{
    if (!outcome.failedPairs.empty()) {
        return QStringLiteral("%1 images sur %2 n'ont pas été incrustées.")
            .arg(outcome.failedPairs.size())
            .arg(outcome.pairCount);
    }
    if (outcome.warnedPairs.size() == 1)
        return QStringLiteral("Toutes les images ont été incrustées, avec 1 avertissement.");
    return QStringLiteral("Toutes les images ont été incrustées, avec %1 avertissements.").arg(outcome.warnedPairs.size());
}

// Windows static text wraps at word boundaries and starts at the top of its box.
QLabel* MakeLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// The window has no default button: a QPushButton in a QDialog is auto-default, and
// the dialog would make the first one its default, drawn as such.
QPushButton* MakeButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    return button;
}

struct DialogRect {
    int x, y, width, height;
};

// `id` names the control as the program's resources do, so that it can be found.
template <typename Control>
Control* Place(Control* control, const DialogUnits& units, DialogRect rect,
               const char* id = nullptr)
{
    control->setGeometry(units.ToPixels(rect.x, rect.y, rect.width, rect.height));
    if (id != nullptr)
        control->setObjectName(QString::fromLatin1(id));
    return control;
}

// The template's 16 units show three digits, where a photograph's coordinates have
// four and five. A number field keeps its place and grows to the right, as little
// as its font and style need for five digits: from 6 to 16 points, 21 to 26 units,
// which leave the x field short of the y field at 155.
NumberField* PlaceNumberField(NumberField* field, const DialogUnits& units, DialogRect rect, const char* id)
{
    constexpr int kDigitsShown = 5;
    Place(field, units, rect, id);
    field->resize(std::max(field->width(), field->WidthShowing(kDigitsShown)), field->height());
    return field;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QDialog(parent, kWindowFlags)
{
    CreateControls();
    CreatePreview();
    ConnectSettings();
    ConnectHandlers();
    SetStartState();
}

MainWindow::~MainWindow() = default;

// The window's template. Controls are made in its order, which gives both their
// stacking and the Tab order; positions and sizes are in dialog units. There is no
// layout: resizing the window leaves every control where it is.
void MainWindow::CreateControls()
{
    setWindowTitle(QStringLiteral("Glyphane"));
    setFont(DialogFont());
    const DialogUnits units(font());
    resize(units.ToPixels(321, 219));
    auto* digitFilter = new DigitKeyFilter(this);

    Place(MakeLabel(kStepChooseText, this), units, {7, 17, 307, 24});
    listFile_ = Place(new ListFileField(this), units, {7, 48, 256, 13}, "IDC_LISTFILE");
    Place(MakeLabel(kStepGenerateText, this), units, {7, 145, 307, 24});
    run_ = Place(MakeButton(QStringLiteral("Incruster !"), this), units, {7, 175, 50, 14},
                  "IDC_RUN");
    auto* sizeLabel = Place(MakeLabel(QStringLiteral("Taille du texte :"), this), units, {7, 106, 51, 8});
    Place(MakeLabel(QStringLiteral("2) Choisir les réglages"), this), units, {7, 79, 307, 16});
    Place(MakeLabel(QStringLiteral("Position (x,y) du texte en pixels:"), this), units,
          {7, 92, 106, 8});
    progress_ = Place(new RunProgressBar(this), units, {71, 175, 243, 14}, "IDC_PROGRESS");
    posX_ = PlaceNumberField(new NumberField(digitFilter, this), units, {127, 92, 16, 12}, "IDC_POSX");
    posY_ = PlaceNumberField(new NumberField(digitFilter, this), units, {155, 92, 16, 12}, "IDC_POSY");
    sizeFilter_ = new DigitKeyFilter(this);
    textSize_ =
        PlaceNumberField(new NumberField(sizeFilter_, this), units, {127, 104, 16, 12}, "IDC_TEXTSIZE");
    textColor_ = Place(new ColorButton(this), units, {125, 116, 50, 14}, "IDC_TEXTCOLOR");
    textColor_->setAutoDefault(false);
    auto* colorLabel = Place(MakeLabel(QStringLiteral("Couleur :"), this), units, {7, 118, 30, 8});
    browse_ = Place(MakeButton(QStringLiteral("Choisir"), this), units, {273, 48, 41, 13},
                     "IDC_BROWSE");
    status_ = Place(MakeLabel(QString(), this), units, {12, 199, 302, 8}, "IDC_STATUS");
    // Between the colour's row and the run's step: hidden while the preview's panel
    // is as it starts, so that the window is the template's.
    lookSummary_ = Place(new ElidedLabel(this), units, {7, 133, 307, 8}, "IDC_TEXTLOOK");
    lookSummary_->hide();

    // Screen readers name a control after the label whose buddy it is. The labels
    // have no mnemonic, so nothing else changes; x and y share one label.
    sizeLabel->setBuddy(textSize_);
    colorLabel->setBuddy(textColor_);
    posX_->setAccessibleName(QStringLiteral("Position x du texte en pixels"));
    posY_->setAccessibleName(QStringLiteral("Position y du texte en pixels"));
}

void MainWindow::ConnectHandlers()
{
    connect(browse_, &QPushButton::clicked, this, &MainWindow::Browse);
    connect(run_, &QPushButton::clicked, this, &MainWindow::Run);
}

void MainWindow::CreatePreview()
{
    preview_ = std::make_unique<PreviewWindow>(settings_, this);
}

// Each field writes its own part of the settings and follows them, so that a field
// set from the settings writes back only what they hold already: a click on the
// preview that sets x and y changes the settings once.
void MainWindow::ConnectSettings()
{
    connect(listFile_, &QLineEdit::textChanged, &settings_, &WindowSettings::SetListFilePath);
    const auto writes = [this](QString OverlayFields::*part) {
        return [this, part](const QString& text) {
            OverlayFields fields = settings_.Fields();
            fields.*part = text;
            settings_.SetFields(fields);
        };
    };
    connect(posX_, &QLineEdit::textChanged, this, writes(&OverlayFields::posXText));
    connect(posY_, &QLineEdit::textChanged, this, writes(&OverlayFields::posYText));
    connect(textSize_, &QLineEdit::textChanged, this, writes(&OverlayFields::textSizeText));
    connect(textColor_, &ColorButton::ColorChanged, this, [this](const QColor& color) {
        OverlayFields fields = settings_.Fields();
        fields.look.textColor = ToColorRef(color);
        settings_.SetFields(fields);
    });
    connect(&settings_, &WindowSettings::Changed, this, &MainWindow::ShowSettings);
}

// The fields show the settings as they stand, whichever view changed them. A size
// in percent of the shorter side is a few units, 3.5 as often as 3: the size field
// then takes a typed decimal point.
void MainWindow::ShowSettings()
{
    const OverlayFields& fields = settings_.Fields();
    const auto show = [](QLineEdit* field, const QString& text) {
        if (field->text() != text)
            field->setText(text);
    };
    show(listFile_, settings_.ListFilePath());
    show(posX_, fields.posXText);
    show(posY_, fields.posYText);
    show(textSize_, fields.textSizeText);
    if (ToColorRef(textColor_->Color()) != fields.look.textColor)
        textColor_->SetColor(ToQColor(fields.look.textColor));
    sizeFilter_->SetPointAllowed(fields.look.sizeUnit == SizeUnit::kPercentOfShorterSide);
    ShowLookSummary();
}

// What rules the run is in sight where it starts, preview open or not.
void MainWindow::ShowLookSummary()
{
    const QString summary = TextLookSummary(settings_.Fields(), settings_.Output());
    lookSummary_->SetLine(summary);
    lookSummary_->setVisible(!summary.isEmpty());
}

void MainWindow::SetStartState()
{
    // Before the first file or colour dialog of the process is made.
    DiscardQtSettings();
    setWindowIcon(AppIcon());
    // The settings glyphane-batch starts from too.
    ShowSettings();
    progress_->hide();
    status_->hide();
    listFile_->setFocus();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window opens centred; where it is shown again, it stays where it was.
    if (placedAt_)
        return;
    CentreOnScreen();
}

// Called before the window is mapped. The window manager frames the window once it
// is mapped and tells Qt nothing when it has; a window moved after that may find
// the window manager placing it by its own rules meanwhile. So the frame is asked of
// the window manager beforehand, and the window, frame included, is placed once,
// before it appears. QDialog would centre it as if its frame had a 40-pixel title
// bar, wrong on most desktops and worse at higher scale factors. Where no window
// manager answers, the window is centred as if it had no frame.
void MainWindow::CentreOnScreen()
{
    const QMargins frame = FrameExtentsBeforeShowing(*windowHandle()).value_or(QMargins());
    QRect outer(QPoint(), size().grownBy(frame));
    outer.moveCenter(screen()->availableGeometry().center());
    // The window's own rectangle, which the window manager frames where it stands:
    // a frame position would be taken as the window's on some window systems.
    setGeometry(outer.marginsRemoved(frame));
    placedAt_ = geometry();
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Without a default button Qt leaves Enter to us: on a button it presses that
    // button, as Space does; in an edit field it closes the window, accepted, as an
    // OK button would.
    if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
        button->click();
    else
        accept();
}

// Linux window managers take no items in their window menu, so the About item
// lives in the window's own context menu.
void MainWindow::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Aperçu..."), this, &MainWindow::OpenPreview);
    menu.addSeparator();
    menu.addAction(QStringLiteral("&About Glyphane..."), this, &MainWindow::ShowAbout);
    menu.exec(event->globalPos());
}

// The preview opens beside the window, and may move it to make room where it stands
// as the program placed it: a window the user has put somewhere stays there.
void MainWindow::OpenPreview()
{
    preview_->Present(placedAt_ == geometry() ? PreviewWindow::ParentPlace::kByProgram
                                                : PreviewWindow::ParentPlace::kByUser);
}

void MainWindow::ShowAbout()
{
    AboutBox about(this);
    about.exec();
}

// The run works on a thread of its own, so that the window keeps painting and
// answering the desktop, which would otherwise mark it as not responding; the
// window still takes no input until the run is over.
void MainWindow::Run()
{
    // Read once: the run's thread holds them while the settings may change.
    const QString listFilePath = settings_.ListFilePath();
    const OverlayFields fields = settings_.Fields();
    const OutputOptions output = settings_.Output();
    // As many pairs at a time as the machine has cores, within the default memory budget.
    RunResources resources;
    resources.jobs = CoreCount();
    RunStop stop;
    runStop_ = &stop;
    closeAfterRun_ = false;
    std::optional<RunOutcome> outcome;
    try {
        // The preview stays the user's: its busy cursor is the main window's alone.
        const ScopedWindowCursor busy(*this, Qt::WaitCursor);
        const InputBlocker blocker(this, [this] { OnCloseDuringRun(); });
        preview_->SetRunUnderWay(true);
        const QScopeGuard runOver([this] { preview_->SetRunUnderWay(false); });
        UiThreadReporter reporter(*this, this);
        RunOffUiThread([&] {
            outcome = RunOverlay(listFilePath, fields, reporter, resources, &stop, output);
        });
    } catch (const std::bad_alloc&) {
        ShowErrorBox(kOutOfMemoryText);
    }
    runStop_ = nullptr;
    if (closeAfterRun_)
        reject();
    else if (outcome && !outcome->unknownField.isEmpty())
        ShowUnknownField(outcome->unknownField);
    else if (outcome)
        ShowRunSummary(*outcome);
}

void MainWindow::EndWithoutAsking()
{
    // A box waiting for an answer would hold the run, and the end, for good.
    for (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != this;
         modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->hide();
    }
    if (runStop_ == nullptr) {
        reject();
        return;
    }
    StopTheRunAndEnd();
}

// A box already up (the error box, or the question itself) has the user's answer
// first. The question is asked from the event loop, not from the input filter.
void MainWindow::OnCloseDuringRun()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (stopAsked_ || closeAfterRun_ || (modal != nullptr && modal != this))
        return;
    stopAsked_ = true;
    QTimer::singleShot(0, this, &MainWindow::AskToStopTheRun);
}

// The run goes on while the user answers; the images under way are always
// finished and written before the window closes, so no output is left half made.
// A run that ended meanwhile needs no answer: the window is the user's again.
void MainWindow::AskToStopTheRun()
{
    const QScopeGuard asked([this] { stopAsked_ = false; });
    if (runStop_ == nullptr)
        return;
    const ScopedCursor arrow(Qt::ArrowCursor);
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), kStopQuestion,
                    QMessageBox::Yes | QMessageBox::No, this);
    // French, with the mnemonics of Qt's French translation and the system's boxes
    // (Alt+O, Alt+N), also where Qt's translation is missing.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Oui"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Non"));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    if (box.exec() == QMessageBox::Yes && runStop_ != nullptr)
        StopTheRunAndEnd();
}

// The images under way may take seconds to finish: the status line says why the
// window is still there, and keeps saying it whatever the run reports until it ends.
void MainWindow::StopTheRunAndEnd()
{
    closeAfterRun_ = true;
    runStop_->Request();
    status_->setText(kStoppingText);
    status_->show();
}

// With « Champs de la photo », a list text that names an unknown field stops the run
// before any image: the box names it, in the words glyphane-batch uses.
void MainWindow::ShowUnknownField(const QString& field)
{
    QString text = DescribeUnknownField(field);
    text[0] = text[0].toUpper();
    ShowErrorBox(text);
}

// The window says nothing of single pairs while a run goes on; once it is over, a
// run that left some images without their text must not look like one that wrote
// them all, and one that wrote some short of what they should carry (their
// metadata, a synced name, its caption in view) says so too. The details name each
// pair with its number, in list order, as glyphane-batch does.
void MainWindow::ShowRunSummary(const RunOutcome& outcome)
{
    if (outcome.failedPairs.empty() && outcome.warnedPairs.empty())
        return;
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), SummaryText(outcome),
                    QMessageBox::Ok, this);
    box.setDetailedText(PairsOfNote(outcome).join(QLatin1Char('\n')));
    box.exec();
}

void MainWindow::Browse()
{
    ListFileChooser chooser(this);
    if (chooser.exec() == QDialog::Accepted)
        listFile_->setText(chooser.selectedFiles().value(0));
}

// A run asked to stop keeps the status line StopTheRunAndEnd gave it.
void MainWindow::SetStatusText(const QString& text)
{
    if (!closeAfterRun_)
        status_->setText(text);
}

void MainWindow::ShowStatus(bool visible)
{
    if (!closeAfterRun_)
        status_->setVisible(visible);
}

void MainWindow::ShowProgress(bool visible)
{
    progress_->setVisible(visible);
}

void MainWindow::SetProgressRange(std::size_t maximum)
{
    progress_->SetCountRange(maximum);
}

void MainWindow::SetProgressPos(std::size_t position)
{
    progress_->SetCountPos(position);
}

void MainWindow::ShowErrorBox(const QString& text)
{
    // During a run the busy cursor is up; the box waits for the user.
    const ScopedCursor arrow(Qt::ArrowCursor);
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text,
                    QMessageBox::Ok, this);
    box.exec();
}
