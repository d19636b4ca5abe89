#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

#include <utility>
#include <vector>

// Points HOME and the XDG user folders at an empty temporary folder while it lives,
// so that a test can see whether anything was written for the user.
class ScopedHome {
public:
    ScopedHome();
    ~ScopedHome();

    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

    // Every file and folder below the home folder, hidden ones included.
    QStringList Entries() const;

private:
    QTemporaryDir home_;
    std::vector<std::pair<const char*, QByteArray>> saved_;
};
