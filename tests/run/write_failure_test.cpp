// The reasons an output could not be written, or an image opened, in the user's
// terms, from the system's error numbers: a full disc and a quota used up alike,
// access refused, a missing folder, a name too long; any other in the system's
// own words.

#include "platform/system_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

struct ErrorCase {
    const char* name;
    int error;
    FailureCause cause;
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

const ErrorCase kWriteErrors[] = {
    {"NoRoomLeft", ENOSPC, FailureCause::kDiscFull},
    {"QuotaUsedUp", EDQUOT, FailureCause::kDiscFull},
    {"AccessRefused", EACCES, FailureCause::kAccessDenied},
    {"NotPermitted", EPERM, FailureCause::kAccessDenied},
    {"NoSuchFolder", ENOENT, FailureCause::kFolderNotFound},
    {"FileInThePath", ENOTDIR, FailureCause::kFolderNotFound},
    {"NameTooLong", ENAMETOOLONG, FailureCause::kNameTooLong},
    {"ReadOnlyFileSystem", EROFS, FailureCause::kSystemMessage},
    {"FolderAtTheName", EISDIR, FailureCause::kSystemMessage},
};

const ErrorCase kReadErrors[] = {
    {"NoSuchFile", ENOENT, FailureCause::kNotFound},
    {"FileInThePath", ENOTDIR, FailureCause::kNotFound},
    {"AccessRefused", EACCES, FailureCause::kAccessDenied},
    {"NotPermitted", EPERM, FailureCause::kAccessDenied},
    {"Folder", EISDIR, FailureCause::kSystemMessage},
    {"NoRoomLeft", ENOSPC, FailureCause::kSystemMessage},
};

class WriteFailureTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(WriteFailureTest, SaysWhyInTheUsersTerms)
{
    const FailureReason reason = WriteFailure(GetParam().error);
    EXPECT_EQ(reason.cause, GetParam().cause);
    if (GetParam().cause == FailureCause::kSystemMessage) {
        EXPECT_EQ(reason.systemMessage, SystemErrorText(GetParam().error));
    }
}

INSTANTIATE_TEST_SUITE_P(Errors, WriteFailureTest, testing::ValuesIn(kWriteErrors),
                         [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

class OpenToReadFailureTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(OpenToReadFailureTest, SaysWhyInTheUsersTerms)
{
    const FailureReason reason = OpenToReadFailure(GetParam().error);
    EXPECT_EQ(reason.cause, GetParam().cause);
    if (GetParam().cause == FailureCause::kSystemMessage) {
        EXPECT_EQ(reason.systemMessage, SystemErrorText(GetParam().error));
    }
}

INSTANTIATE_TEST_SUITE_P(Errors, OpenToReadFailureTest, testing::ValuesIn(kReadErrors),
                         [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// In French, from the system's own French messages (libc-l10n).
TEST(SystemErrorText, IsTheSystemsFrenchMessage)
{
    EXPECT_EQ(SystemErrorText(EROFS), QStringLiteral("Système de fichiers accessible en lecture seulement"));
    EXPECT_EQ(SystemErrorText(EISDIR), QStringLiteral("est un dossier"));
}

} // namespace
