#pragma once

#include "app/window_settings.h"
#include "glyphane/run_outcome.h"
#include "glyphane/run_reporter.h"
#include "glyphane/run_stop.h"

#include <QDialog>
#include <QRect>

#include <memory>
#include <optional>

class ColorButton;
class DigitKeyFilter;
class ElidedLabel;
class ListFileField;
class PreviewWindow;
class QLabel;
class QLineEdit;
class QPushButton;
class RunProgressBar;

// Glyphane's one working window: the list-file field, the position, size and colour
// of the text, and the run button "Incruster !" with the run's progress bar and
// status line. Its fields write the settings (WindowSettings) and show them as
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
class MainWindow : public QDialog, public RunReporter {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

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
    void ShowLookSummary();
    void SetStartState();
    void ShowAbout();
    void Run();
    void Browse();
    void OnCloseDuringRun();
    void AskToStopTheRun();
    void StopTheRunAndEnd();
    void ShowUnknownField(const QString& field);
    void ShowRunSummary(const RunOutcome& outcome);
    void CentreOnScreen();
    void OpenPreview();

    RunProgressBar* progress_ = nullptr;
    ListFileField* listFile_ = nullptr;
    QLineEdit* posX_ = nullptr;
    QLineEdit* posY_ = nullptr;
    QLineEdit* textSize_ = nullptr;
    DigitKeyFilter* sizeFilter_ = nullptr;  // the size field's: a point in percent
    ColorButton* textColor_ = nullptr;
    QLabel* status_ = nullptr;
    ElidedLabel* lookSummary_ = nullptr;  // the panel's settings that are not at start
    QPushButton* run_ = nullptr;
    QPushButton* browse_ = nullptr;
    // A child of the window, found by its class; declared before the preview, which
    // reads it, so that it outlives the preview.
    WindowSettings settings_{this};
    std::unique_ptr<PreviewWindow> preview_;  // hidden until asked for

    RunStop* runStop_ = nullptr;  // the run under way's, if one is
    bool closeAfterRun_ = false;
    bool stopAsked_ = false;
    // Where the program placed the window on showing it; the user may have moved it since.
    std::optional<QRect> placedAt_;
};
