/*
 * Swaps the HOME and XDG variables of the whole process for a temporary folder and puts them back
 * on destruction, so nested instances must end in reverse order.
 */
#include "scoped_home.h"

#include <QDir>
#include <QDirIterator>

namespace {

const char* const kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                  "XDG_DATA_HOME", "XDG_STATE_HOME"};

}  // namespace

ScopedHome::ScopedHome()
{
    for (const char* name : kVariables) {
        saved_.emplace_back(name, qgetenv(name));
        // With these unset, the XDG folders fall back to their defaults below HOME.
        qunsetenv(name);
    }
    qputenv("HOME", QFile::encodeName(home_.path()));
}

ScopedHome::~ScopedHome()
{
    for (const auto& [name, value] : saved_) {
        // Null means the variable was unset, unlike one set to an empty value.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
}

QStringList ScopedHome::Entries() const
{
    QStringList entries;
    QDirIterator it(home_.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(home_.path()).relativeFilePath(it.next());
    return entries;
}
