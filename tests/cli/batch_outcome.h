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

// Runs `program` (glyphane-batch, or a program given it among `arguments`) in
// `process`, set up beforehand with its environment or where its output goes.
inline Outcome Batch(QProcess& process, const QStringList& arguments,
                     const QString& program = QStringLiteral(GLYPHANE_BATCH))
{
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << process.errorString().toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

inline Outcome Batch(const QStringList& arguments, const QString& program = QStringLiteral(GLYPHANE_BATCH))
{
    QProcess process;
    return Batch(process, arguments, program);
}
