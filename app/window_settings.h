#pragma once

#include "glyphane/output_options.h"
#include "glyphane/overlay_settings.h"

#include <QObject>
#include <QPoint>
#include <QString>

// The settings of a run as the user gives them, held once: the list file's path,
// the text's fields and look (OverlayFields) and the output's choices
// (OutputOptions). The main window's fields each write their own part and show
// the settings as they stand; the preview's panel writes the rest of the look and
// the output's choice; a click on the preview's picture writes x and y together.
// The preview draws with them, and a run takes them as they stand when it starts.
// They start from OverlayFields' and OutputOptions' own defaults, which are
// glyphane-batch's too.
//
// Each setter emits Changed once after a change, and nothing where the value is
// the one held: a view that writes back what it shows starts no round. On the UI
// thread only.
class WindowSettings : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QString& ListFilePath() const { return listFilePath_; }
    const OverlayFields& Fields() const { return fields_; }
    const OutputOptions& Output() const { return output_; }

    void SetListFilePath(const QString& path);
    void SetFields(const OverlayFields& fields);
    // The text's position, x and y in one change, as a click on the preview gives them.
    void SetPosition(QPoint offset);
    void SetOutput(const OutputOptions& output);

signals:
    void Changed();

private:
    QString listFilePath_;
    OverlayFields fields_;
    OutputOptions output_;
};
