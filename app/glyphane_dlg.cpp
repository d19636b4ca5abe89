#include "app/glyphane_dlg.h"

#include "app/about_dlg.h"
#include "app/color_button.h"
#include "app/dialog_font.h"
#include "app/dialog_units.h"
#include "app/digit_key_filter.h"
#include "app/discard_qt_settings.h"
#include "app/edit_with_dad.h"
#include "app/elided_label.h"
#include "app/frame_extents.h"
#include "app/input_blocker.h"
#include "app/list_file_chooser.h"
#include "app/number_field.h"
#include "app/off_ui_thread.h"
#include "app/preview_window.h"
#include "app/scoped_cursor.h"
#include "app/scoped_window_cursor.h"
#include "app/text_look_summary.h"
#include "app/res/app_icon.h"
#include "app/run_progress_bar.h"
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

CGlyphaneDlg::CGlyphaneDlg(QWidget* parent) : QDialog(parent, kWindowFlags)
{
    CreateControls();
    CreatePreview();
    ConnectSettings();
    ConnectHandlers();
    OnInitDialog();
}

CGlyphaneDlg::~CGlyphaneDlg() = default;

// The window's template. Controls are made in its order, which gives both their
// stacking and the Tab order; positions and sizes are in dialog units. There is no
// layout: resizing the window leaves every control where it is.
void CGlyphaneDlg::CreateControls()
{
    setWindowTitle(QStringLiteral("Glyphane"));
    setFont(DialogFont());
    const DialogUnits units(font());
    resize(units.ToPixels(321, 219));
    auto* digitFilter = new DigitKeyFilter(this);

    Place(MakeLabel(kStepChooseText, this), units, {7, 17, 307, 24});
    m_listFile = Place(new CEditWithDAD(this), units, {7, 48, 256, 13}, "IDC_LISTFILE");
    Place(MakeLabel(kStepGenerateText, this), units, {7, 145, 307, 24});
    m_run = Place(MakeButton(QStringLiteral("Incruster !"), this), units, {7, 175, 50, 14},
                  "IDC_RUN");
    auto* sizeLabel = Place(MakeLabel(QStringLiteral("Taille du texte :"), this), units, {7, 106, 51, 8});
    Place(MakeLabel(QStringLiteral("2) Choisir les réglages"), this), units, {7, 79, 307, 16});
    Place(MakeLabel(QStringLiteral("Position (x,y) du texte en pixels:"), this), units,
          {7, 92, 106, 8});
    m_progress = Place(new RunProgressBar(this), units, {71, 175, 243, 14}, "IDC_PROGRESS");
    m_posX = PlaceNumberField(new NumberField(digitFilter, this), units, {127, 92, 16, 12}, "IDC_POSX");
    m_posY = PlaceNumberField(new NumberField(digitFilter, this), units, {155, 92, 16, 12}, "IDC_POSY");
    m_sizeFilter = new DigitKeyFilter(this);
    m_textSize =
        PlaceNumberField(new NumberField(m_sizeFilter, this), units, {127, 104, 16, 12}, "IDC_TEXTSIZE");
    m_textColor = Place(new ColorButton(this), units, {125, 116, 50, 14}, "IDC_TEXTCOLOR");
    m_textColor->setAutoDefault(false);
    auto* colorLabel = Place(MakeLabel(QStringLiteral("Couleur :"), this), units, {7, 118, 30, 8});
    m_browse = Place(MakeButton(QStringLiteral("Choisir"), this), units, {273, 48, 41, 13},
                     "IDC_BROWSE");
    m_status = Place(MakeLabel(QString(), this), units, {12, 199, 302, 8}, "IDC_STATUS");
    // Between the colour's row and the run's step: hidden while the preview's panel
    // is as it starts, so that the window is the template's.
    m_textLook = Place(new ElidedLabel(this), units, {7, 133, 307, 8}, "IDC_TEXTLOOK");
    m_textLook->hide();

    // Screen readers name a control after the label whose buddy it is. The labels
    // have no mnemonic, so nothing else changes; x and y share one label.
    sizeLabel->setBuddy(m_textSize);
    colorLabel->setBuddy(m_textColor);
    m_posX->setAccessibleName(QStringLiteral("Position x du texte en pixels"));
    m_posY->setAccessibleName(QStringLiteral("Position y du texte en pixels"));
}

void CGlyphaneDlg::ConnectHandlers()
{
    connect(m_browse, &QPushButton::clicked, this, &CGlyphaneDlg::OnBnClickedBrowse);
    connect(m_run, &QPushButton::clicked, this, &CGlyphaneDlg::OnBnClickedRun);
}

void CGlyphaneDlg::CreatePreview()
{
    m_preview = std::make_unique<PreviewWindow>(m_settings, this);
}

// Each field writes its own part of the settings and follows them, so that a field
// set from the settings writes back only what they hold already: a click on the
// preview that sets x and y changes the settings once.
void CGlyphaneDlg::ConnectSettings()
{
    connect(m_listFile, &QLineEdit::textChanged, &m_settings, &CaptionSettings::SetListFilePath);
    const auto writes = [this](QString OverlayFields::*part) {
        return [this, part](const QString& text) {
            OverlayFields fields = m_settings.Fields();
            fields.*part = text;
            m_settings.SetFields(fields);
        };
    };
    connect(m_posX, &QLineEdit::textChanged, this, writes(&OverlayFields::posXText));
    connect(m_posY, &QLineEdit::textChanged, this, writes(&OverlayFields::posYText));
    connect(m_textSize, &QLineEdit::textChanged, this, writes(&OverlayFields::textSizeText));
    connect(m_textColor, &ColorButton::ColorChanged, this, [this](const QColor& color) {
        OverlayFields fields = m_settings.Fields();
        fields.look.textColor = ToColorRef(color);
        m_settings.SetFields(fields);
    });
    connect(&m_settings, &CaptionSettings::Changed, this, &CGlyphaneDlg::ShowSettings);
}

// A size in percent of the shorter side is a few units, 3.5 as often as 3: the
// size field then takes a typed decimal point.
void CGlyphaneDlg::ShowSettings()
{
    const OverlayFields& fields = m_settings.Fields();
    const auto show = [](QLineEdit* field, const QString& text) {
        if (field->text() != text)
            field->setText(text);
    };
    show(m_listFile, m_settings.ListFilePath());
    show(m_posX, fields.posXText);
    show(m_posY, fields.posYText);
    show(m_textSize, fields.textSizeText);
    if (ToColorRef(m_textColor->Color()) != fields.look.textColor)
        m_textColor->SetColor(ToQColor(fields.look.textColor));
    m_sizeFilter->SetPointAllowed(fields.look.sizeUnit == SizeUnit::kPercentOfShorterSide);
    ShowTextLook();
}

// What rules the run is in sight where it starts, preview open or not.
void CGlyphaneDlg::ShowTextLook()
{
    const QString summary = TextLookSummary(m_settings.Fields(), m_settings.Output());
    m_textLook->SetLine(summary);
    m_textLook->setVisible(!summary.isEmpty());
}

void CGlyphaneDlg::OnInitDialog()
{
    // Before the first file or colour dialog of the process is made.
    DiscardQtSettings();
    setWindowIcon(AppIcon());
    // The settings glyphane-batch starts from too.
    ShowSettings();
    m_progress->hide();
    m_status->hide();
    m_listFile->setFocus();
}

void CGlyphaneDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window opens centred; where it is shown again, it stays where it was.
    if (m_placedAt)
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
void CGlyphaneDlg::CentreOnScreen()
{
    const QMargins frame = FrameExtentsBeforeShowing(*windowHandle()).value_or(QMargins());
    QRect outer(QPoint(), size().grownBy(frame));
    outer.moveCenter(screen()->availableGeometry().center());
    // The window's own rectangle, which the window manager frames where it stands:
    // a frame position would be taken as the window's on some window systems.
    setGeometry(outer.marginsRemoved(frame));
    m_placedAt = geometry();
}

void CGlyphaneDlg::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Without a default button Qt leaves Enter to us: on a button it presses that
    // button, as Space does; in an edit field it ends the dialog like OK.
    if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
        button->click();
    else
        accept();
}

// Linux window managers take no items in their window menu, so the About item
// lives in the window's own context menu.
void CGlyphaneDlg::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Aperçu..."), this, &CGlyphaneDlg::OpenPreview);
    menu.addSeparator();
    menu.addAction(QStringLiteral("&About Glyphane..."), this, &CGlyphaneDlg::OnAboutBox);
    menu.exec(event->globalPos());
}

// The preview opens beside the window, and may move it to make room where it stands
// as the program placed it: a window the user has put somewhere stays there.
void CGlyphaneDlg::OpenPreview()
{
    m_preview->Present(m_placedAt == geometry() ? PreviewWindow::ParentPlace::kByProgram
                                                : PreviewWindow::ParentPlace::kByUser);
}

void CGlyphaneDlg::OnAboutBox()
{
    CAboutDlg about(this);
    about.exec();
}

// The run works on a thread of its own, so that the window keeps painting and
// answering the desktop, which would otherwise mark it as not responding; the
// window still takes no input until the run is over.
void CGlyphaneDlg::OnBnClickedRun()
{
    // Read once: the run's thread holds them while the settings may change.
    const QString listFilePath = m_settings.ListFilePath();
    const OverlayFields fields = m_settings.Fields();
    const OutputOptions output = m_settings.Output();
    // As many pairs at a time as the machine has cores, within the default memory budget.
    RunResources resources;
    resources.jobs = CoreCount();
    RunStop stop;
    m_runStop = &stop;
    m_closeAfterRun = false;
    std::optional<RunOutcome> outcome;
    try {
        // The preview stays the user's: its busy cursor is the main window's alone.
        const ScopedWindowCursor busy(*this, Qt::WaitCursor);
        const InputBlocker blocker(this, [this] { OnCloseDuringRun(); });
        m_preview->SetRunUnderWay(true);
        const QScopeGuard runOver([this] { m_preview->SetRunUnderWay(false); });
        UiThreadReporter reporter(*this, this);
        RunOffUiThread([&] {
            outcome = RunOverlay(listFilePath, fields, reporter, resources, &stop, output);
        });
    } catch (const std::bad_alloc&) {
        ShowErrorBox(kOutOfMemoryText);
    }
    m_runStop = nullptr;
    if (m_closeAfterRun)
        reject();
    else if (outcome && !outcome->unknownField.isEmpty())
        ShowUnknownField(outcome->unknownField);
    else if (outcome)
        ShowRunSummary(*outcome);
}

void CGlyphaneDlg::EndWithoutAsking()
{
    // A box waiting for an answer would hold the run, and the end, for good.
    for (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != this;
         modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->hide();
    }
    if (m_runStop == nullptr) {
        reject();
        return;
    }
    StopTheRunAndEnd();
}

// A box already up (the error box, or the question itself) has the user's answer
// first. The question is asked from the event loop, not from the input filter.
void CGlyphaneDlg::OnCloseDuringRun()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (m_stopAsked || m_closeAfterRun || (modal != nullptr && modal != this))
        return;
    m_stopAsked = true;
    QTimer::singleShot(0, this, &CGlyphaneDlg::AskToStopTheRun);
}

// The run goes on while the user answers; the images under way are always
// finished and written before the window closes, so no output is left half made.
// A run that ended meanwhile needs no answer: the window is the user's again.
void CGlyphaneDlg::AskToStopTheRun()
{
    const QScopeGuard asked([this] { m_stopAsked = false; });
    if (m_runStop == nullptr)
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
    if (box.exec() == QMessageBox::Yes && m_runStop != nullptr)
        StopTheRunAndEnd();
}

// The images under way may take seconds to finish: the status line says why the
// window is still there, and keeps saying it whatever the run reports until it ends.
void CGlyphaneDlg::StopTheRunAndEnd()
{
    m_closeAfterRun = true;
    m_runStop->Request();
    m_status->setText(kStoppingText);
    m_status->show();
}

// With « Champs de la photo », a list text that names an unknown field stops the run
// before any image: the box names it, in the words glyphane-batch uses.
void CGlyphaneDlg::ShowUnknownField(const QString& field)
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
void CGlyphaneDlg::ShowRunSummary(const RunOutcome& outcome)
{
    if (outcome.failedPairs.empty() && outcome.warnedPairs.empty())
        return;
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), SummaryText(outcome),
                    QMessageBox::Ok, this);
    box.setDetailedText(PairsOfNote(outcome).join(QLatin1Char('\n')));
    box.exec();
}


void CGlyphaneDlg::OnBnClickedBrowse()
{
    ListFileChooser chooser(this);
    if (chooser.exec() == QDialog::Accepted)
        m_listFile->setText(chooser.selectedFiles().value(0));
}

// A run asked to stop keeps the status line StopTheRunAndEnd gave it.
void CGlyphaneDlg::SetStatusText(const QString& text)
{
    if (!m_closeAfterRun)
        m_status->setText(text);
}

void CGlyphaneDlg::ShowStatus(bool visible)
{
    if (!m_closeAfterRun)
        m_status->setVisible(visible);
}

void CGlyphaneDlg::ShowProgress(bool visible)
{
    m_progress->setVisible(visible);
}

void CGlyphaneDlg::SetProgressRange(std::size_t maximum)
{
    m_progress->SetCountRange(maximum);
}

void CGlyphaneDlg::SetProgressPos(std::size_t position)
{
    m_progress->SetCountPos(position);
}

void CGlyphaneDlg::ShowErrorBox(const QString& text)
{
    // During a run the busy cursor is up; the box waits for the user.
    const ScopedCursor arrow(Qt::ArrowCursor);
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text,
                    QMessageBox::Ok, this);
    box.exec();
}
