#pragma once

#include "app/caption_settings.h"
#include "glyphane/run_outcome.h"
#include "glyphane/run_reporter.h"
#include "glyphane/run_stop.h"

#include <QDialog>
#include <QRect>

#include <memory>
#include <optional>

class CEditWithDAD;
class DigitKeyFilter;
class ElidedLabel;
class ColorButton;
class QLabel;
class QLineEdit;
class PreviewWindow;
class QPushButton;
class RunProgressBar;

// Glyphane's one working window: the list-file field, the position, size and colour
// of the text, and the run button "Incruster !" with the run's progress bar and
// status line. Its fields write the settings (CaptionSettings) and show them as
// they stand; each run reads them as they stand when it starts.
//
// Keys: Escape and the close box close the window; Enter in an edit field closes it
// too, accepted; Enter or Space on a button presses it. No button is the default.
//
// During a run the window takes no input and shows the busy cursor; closing it
// then asks whether to stop after the images under way, and ends the program once
// they are written, its status line saying so meanwhile. A run in which some pairs
// failed ends with a box naming them.
//
// Its context menu opens the preview (PreviewWindow), which follows the settings as
// they change and sets x and y where the user clicks on its picture.
//
// The window is the run's reporter. Its RunReporter operations act on its controls
// at once and must be called on the UI thread; once the run is asked to stop, the
// status line keeps saying so and the run's status reports leave it as it is.
class CGlyphaneDlg : public QDialog, public RunReporter {
    Q_OBJECT
public:
    explicit CGlyphaneDlg(QWidget* parent = nullptr);
    ~CGlyphaneDlg() override;

    void SetStatusText(const QString& text) override;
    void ShowStatus(bool visible) override;
    void ShowProgress(bool visible) override;
    void SetProgressRange(std::size_t maximum) override;
    void SetProgressPos(std::size_t position) override;
    // A message box with the application's name as caption, no icon and one OK
    // button, modal over the window; returns once it has been closed.
    void ShowErrorBox(const QString& text) override;

    // Ends the window as a close does, without asking: during a run, once the
    // images under way are written. Any box open over the window is closed first.
    void EndWithoutAsking();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void CreateControls();
    void ConnectHandlers();
    void CreatePreview();
    void ConnectSettings();
    void ShowSettings();
    void ShowTextLook();
    void OnInitDialog();
    void OnAboutBox();
    void OnBnClickedRun();
    void OnBnClickedBrowse();
    void OnCloseDuringRun();
    void AskToStopTheRun();
    void StopTheRunAndEnd();
    void ShowUnknownField(const QString& field);
    void ShowRunSummary(const RunOutcome& outcome);
    void CentreOnScreen();
    void OpenPreview();

    RunProgressBar* m_progress = nullptr;
    CEditWithDAD* m_listFile = nullptr;
    QLineEdit* m_posX = nullptr;
    QLineEdit* m_posY = nullptr;
    QLineEdit* m_textSize = nullptr;
    DigitKeyFilter* m_sizeFilter = nullptr;  // the size field's: a point in percent
    ColorButton* m_textColor = nullptr;
    QLabel* m_status = nullptr;
    ElidedLabel* m_textLook = nullptr;  // the panel's settings that are not at start
    QPushButton* m_run = nullptr;
    QPushButton* m_browse = nullptr;
    // A child of the window, found by its class; the preview, which reads it, goes first.
    CaptionSettings m_settings{this};
    std::unique_ptr<PreviewWindow> m_preview;  // hidden until asked for

    RunStop* m_runStop = nullptr;  // the run under way's, if one is
    bool m_closeAfterRun = false;
    bool m_stopAsked = false;
    // Where the program placed the window on showing it; the user may have moved it since.
    std::optional<QRect> m_placedAt;
};
