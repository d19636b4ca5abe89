#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

// What a run of glyphane-batch came to: its exit status and what it printed.
struct Outcome {
    int exitCode;
    QString out;
    QString err;
};

inline Outcome Batch(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(GLYPHANE_BATCH), arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << process.errorString().toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}
