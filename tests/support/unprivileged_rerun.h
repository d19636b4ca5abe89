#pragma once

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
bool RerunAsUnprivilegedUser();
