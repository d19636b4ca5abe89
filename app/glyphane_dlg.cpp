#include "app/glyphane_dlg.h"

#include "app/about_dlg.h"
#include "app/color_button.h"
#include "app/dialog_font.h"
#include "app/dialog_units.h"
#include "app/digit_key_filter.h"
#include "app/discard_qt_settings.h"
#include "app/edit_with_dad.h"
#include "app/input_blocker.h"
#include "app/list_file_chooser.h"
#include "app/off_ui_thread.h"
#include "app/res/app_icon.h"
#include "app/run_progress_bar.h"
#include "app/ui_thread_reporter.h"
#include "glyphane/overlay_run.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <new>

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
const QColor kInitialTextColor(170, 170, 170);

constexpr Qt::WindowFlags kWindowFlags = Qt::Dialog | Qt::CustomizeWindowHint
                                         | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                         | Qt::WindowCloseButtonHint;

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

QLineEdit* MakeNumberEdit(QObject* digitFilter, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->installEventFilter(digitFilter);
    // Only the list-file field takes drops.
    edit->setAcceptDrops(false);
    return edit;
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

ColorRef ToColorRef(const QColor& color)
{
    return MakeColorRef(static_cast<std::uint8_t>(color.red()),
                        static_cast<std::uint8_t>(color.green()),
                        static_cast<std::uint8_t>(color.blue()));
}

}  // namespace

CGlyphaneDlg::CGlyphaneDlg(QWidget* parent) : QDialog(parent, kWindowFlags)
{
    CreateControls();
    ConnectHandlers();
    OnInitDialog();
}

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
    Place(MakeLabel(QStringLiteral("Taille du texte :"), this), units, {7, 106, 51, 8});
    Place(MakeLabel(QStringLiteral("2) Choisir les réglages"), this), units, {7, 79, 307, 16});
    Place(MakeLabel(QStringLiteral("Position (x,y) du texte en pixels:"), this), units,
          {7, 92, 106, 8});
    m_progress = Place(new RunProgressBar(this), units, {71, 175, 243, 14}, "IDC_PROGRESS");
    m_posX = Place(MakeNumberEdit(digitFilter, this), units, {127, 92, 16, 12}, "IDC_POSX");
    m_posY = Place(MakeNumberEdit(digitFilter, this), units, {155, 92, 16, 12}, "IDC_POSY");
    m_textSize = Place(MakeNumberEdit(digitFilter, this), units, {127, 104, 16, 12},
                       "IDC_TEXTSIZE");
    m_textColor = Place(new ColorButton(this), units, {125, 116, 50, 14}, "IDC_TEXTCOLOR");
    m_textColor->setAutoDefault(false);
    Place(MakeLabel(QStringLiteral("Couleur :"), this), units, {7, 118, 30, 8});
    m_browse = Place(MakeButton(QStringLiteral("Choisir"), this), units, {273, 48, 41, 13},
                     "IDC_BROWSE");
    m_status = Place(MakeLabel(QString(), this), units, {12, 199, 302, 8}, "IDC_STATUS");
}

void CGlyphaneDlg::ConnectHandlers()
{
    connect(m_browse, &QPushButton::clicked, this, &CGlyphaneDlg::OnBnClickedBrowse);
    connect(m_run, &QPushButton::clicked, this, &CGlyphaneDlg::OnBnClickedRun);
}

void CGlyphaneDlg::OnInitDialog()
{
    // Before the first file or colour dialog of the process is made.
    DiscardQtSettings();
    setWindowIcon(AppIcon());
    m_posX->setText(QStringLiteral("10"));
    m_posY->setText(QStringLiteral("10"));
    m_textSize->setText(QStringLiteral("8"));
    m_textColor->SetColor(kInitialTextColor);
    m_progress->hide();
    m_status->hide();
    m_listFile->setFocus();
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
    menu.addSeparator();
    menu.addAction(QStringLiteral("&About Glyphane..."), this, &CGlyphaneDlg::OnAboutBox);
    menu.exec(event->globalPos());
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
    const QString listFilePath = m_listFile->text();
    const QString posXText = m_posX->text();
    const QString posYText = m_posY->text();
    const QString textSizeText = m_textSize->text();
    const ColorRef textColor = ToColorRef(m_textColor->Color());
    try {
        const InputBlocker blocker(this);
        UiThreadReporter reporter(*this, this);
        RunOffUiThread([&] {
            RunOverlay(listFilePath, posXText, posYText, textSizeText, textColor, reporter);
        });
    } catch (const std::bad_alloc&) {
        ShowErrorBox(kOutOfMemoryText);
    }
}

void CGlyphaneDlg::OnBnClickedBrowse()
{
    ListFileChooser chooser(this);
    if (chooser.exec() == QDialog::Accepted)
        m_listFile->setText(chooser.selectedFiles().value(0));
}

void CGlyphaneDlg::SetStatusText(const QString& text)
{
    m_status->setText(text);
}

void CGlyphaneDlg::ShowStatus(bool visible)
{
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
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text,
                    QMessageBox::Ok, this);
    box.exec();
}
