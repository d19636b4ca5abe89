#include "support/unprivileged_rerun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Where the child finds the copies of the programs its test starts.
constexpr char kProgramsVariable[] = "GLYPHANE_TEST_PROGRAMS";

// The child's exit status when the kernel would not let it become nobody (a
// container without CAP_SETUID, say): the test cannot run here, which is not its fault.
constexpr int kCouldNotDropPrivileges = 125;

bool StartsWith(const char* text, const char* prefix)
{
    return std::string_view(text).starts_with(prefix);
}

// This process's environment, with the variables that would point the child at
// root's files replaced by `home`, and without those that would have it write its
// own gtest report over this process's.
std::vector<std::string> ChildEnvironment(const std::string& home, const std::string& programs)
{
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (!StartsWith(*variable, "HOME=") && !StartsWith(*variable, "XDG_RUNTIME_DIR=")
            && !StartsWith(*variable, "TMPDIR=") && !StartsWith(*variable, "GTEST_OUTPUT=")
            && !StartsWith(*variable, "XML_OUTPUT_FILE=") && !StartsWith(*variable, kProgramsVariable))
            variables.emplace_back(*variable);
    }
    for (const char* name : {"HOME=", "XDG_RUNTIME_DIR=", "TMPDIR="})
        variables.push_back(name + home);
    variables.push_back(std::string(kProgramsVariable) + "=" + programs);
    return variables;
}

QString CopyName(const QString& folder, const QString& program)
{
    return folder + QLatin1Char('/') + QFileInfo(program).fileName();
}

// Copies of `programs` that `uid` may run, in a folder of `home`; empty if one could
// not be made, the failure added to the test's.
QString CopyProgramsFor(const QString& home, std::initializer_list<QString> programs, uid_t uid, gid_t gid)
{
    const QString folder = home + QStringLiteral("/programs");
    if (!QDir().mkdir(folder) || ::chown(QFile::encodeName(folder).constData(), uid, gid) != 0) {
        ADD_FAILURE() << "cannot make a folder for nobody's programs";
        return {};
    }
    for (const QString& program : programs) {
        const QString copy = CopyName(folder, program);
        if (!QFile::copy(program, copy)
            || !QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                                | QFile::ExeOther)) {
            ADD_FAILURE() << "cannot copy " << program.toStdString() << " for nobody";
            return {};
        }
    }
    return folder;
}

std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& string : strings)
        pointers.push_back(string.data());
    pointers.push_back(nullptr);
    return pointers;
}

std::string ReadUntilClosed(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
            text.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            return text;
    }
}

} // namespace

QString ProgramToStart(const QString& path)
{
    const QString copies = qEnvironmentVariable(kProgramsVariable);
    return copies.isEmpty() ? path : CopyName(copies, path);
}

bool RerunAsUnprivilegedUser(std::initializer_list<QString> programs)
{
    if (::geteuid() != 0)
        return false;

    const passwd* nobody = ::getpwnam("nobody");
    const group* nogroup = ::getgrnam("nogroup");
    if (nobody == nullptr || nogroup == nullptr) {
        ADD_FAILURE() << "no user nobody or group nogroup to run the test as";
        return true;
    }
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nogroup->gr_gid;

    // nobody's home does not exist: the child gets a folder of its own for Qt's
    // runtime files, fontconfig's cache and the test's temporary folders. It is
    // made in /tmp, which every user may reach whatever TMPDIR says, and removed
    // with all the child left in it.
    QTemporaryDir home(QStringLiteral("/tmp/glyphane-nobody-XXXXXX"));
    const QByteArray homeName = QFile::encodeName(home.path());
    if (!home.isValid() || ::chown(homeName.constData(), uid, gid) != 0
        || ::chmod(homeName.constData(), 0700) != 0) {
        ADD_FAILURE() << "cannot make a home folder for nobody";
        return true;
    }

    const QString programCopies = CopyProgramsFor(home.path(), programs, uid, gid);
    if (programCopies.isEmpty())
        return true;

    // The program is run through a descriptor opened now, as root: nobody may not
    // be able to reach it by its name (a build tree under a private folder).
    const int program = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    char programName[4096] = {};
    if (program < 0 || ::readlink("/proc/self/exe", programName, sizeof programName - 1) < 0) {
        ADD_FAILURE() << "cannot find this test program again";
        return true;
    }

    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string testName = std::string(test->test_suite_name()) + "." + test->name();
    std::vector<std::string> arguments = {programName, "--gtest_filter=" + testName, "--gtest_color=no"};
    std::vector<std::string> environment = ChildEnvironment(homeName.toStdString(), QFile::encodeName(programCopies).toStdString());
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);

    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(program);
        ADD_FAILURE() << "cannot make a pipe";
        return true;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // Only system calls from here to the exec: other threads held locks when
        // this process was copied. The raw calls change this thread's credentials
        // alone, which is the whole process now.
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(output[1], STDERR_FILENO);
        if (::syscall(SYS_setgroups, 0, nullptr) != 0 || ::syscall(SYS_setresgid, gid, gid, gid) != 0
            || ::syscall(SYS_setresuid, uid, uid, uid) != 0)
            ::_exit(kCouldNotDropPrivileges);
        // Set after the change of user, which clears it: a test program killed
        // for its timeout takes the child with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::fexecve(program, argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(output[1]);
    ::close(program);
    if (child < 0) {
        ::close(output[0]);
        ADD_FAILURE() << "cannot start a child process";
        return true;
    }
    const std::string log = ReadUntilClosed(output[0]);
    ::close(output[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    if (WIFEXITED(status) && WEXITSTATUS(status) == kCouldNotDropPrivileges) {
        [] { GTEST_SKIP() << "root here may not become nobody"; }();
        return true;
    }
    // A skip or a filter that matched nothing exits with 0 too: only the line of a
    // test that ran and passed counts.
    const bool passed = WIFEXITED(status) && WEXITSTATUS(status) == 0
        && log.find("[       OK ] " + testName + " ") != std::string::npos;
    if (!passed)
        ADD_FAILURE() << "the test, run again as nobody (uid " << uid << "), did not pass:\n" << log;
    return true;
}
