#pragma once

#include <QString>

#include <initializer_list>

// Root reads and writes every file whatever its permissions, so a test of what a
// missing permission refuses proves nothing as root, and CI runs as root. Such a
// test starts with
//
//     if (RerunAsUnprivilegedUser())
//         return;
//
// As root, this runs the current test again in a child process of the same test
// program as the user nobody, takes that run's result as the test's own (a failure
// unless the child ran the test and it passed) and returns true. As any other user
// it returns false and the test goes on in this process.
//
// The build tree may lie where nobody may not go (a checkout in a private temporary
// folder), so the programs the test starts (`programs`, their paths) are copied for
// the child first, and the test starts each through ProgramToStart.
bool RerunAsUnprivilegedUser(std::initializer_list<QString> programs = {});

// The program at `path` as this process may start it: the copy made for it where it
// is the run as nobody, else `path` itself.
QString ProgramToStart(const QString& path);
