/*
 * Tests the disk file and the plain file stores against a real temporary folder. It covers open
 * failures and their messages, truncation on create, size and position rules, seek limits, lock
 * sharing between stores and between processes, the fallback to read-only when the system refuses
 * write access, and temporary files that leave nothing behind. Most tests open files through
 * OpenFile(name, create, readOnly, exclusive) and then use the TAbstractFile methods. Tests that
 * need a second process fork through RunInChild, which reports results only as exit codes.
 */
#include "FilesTestSupport.h"

#include "errors/Exception.h"
#include "files/TDiskFile.h"
#include "files/TDiskPlainFileSystem.h"
#include "files/TTemporaryPlainFileSystem.h"

#include <filesystem>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace filomark {
namespace {

using testsupport::Pattern;
using testsupport::TempFolder;

class DiskFileTest : public ::testing::Test {
protected:
    // Opens name in the fixture folder with a TDiskFile that belongs to no store. It returns the
    // engine error text, or "opened" when Open succeeds. For example, Message(false, false,
    // "missing.dat") gives Cannot open file followed by the quoted full path.
    std::string Message(bool create, bool readOnly, const std::string& name)
    {
        TDiskFile file(nullptr, store.Folder(), name);
        file.SetReadOnly(readOnly);
        try {
            file.Open(create);
        } catch (const EEngineError& error) {
            EXPECT_EQ(file.ReadOnly(), readOnly);  // a failed fallback clears ReadOnly again
            return error.what();
        }
        return "opened";
    }

    // Declared before store, because the store's initializer reads the folder path and members are
    // built in declaration order.
    TempFolder folder;
    TDiskPlainFileSystem store{folder.Path()};
};

// The wording depends only on create: open without it, create with it. Asking for read-only does
// not change the message, and a directory fails like any file that cannot be opened.
TEST_F(DiskFileTest, OpenFailuresNameThePath)
{
    const std::string path = folder.File("missing.dat");
    EXPECT_EQ(Message(false, false, "missing.dat"), "Cannot open file \"" + path + "\"");
    EXPECT_EQ(Message(false, true, "missing.dat"), "Cannot open file \"" + path + "\"");
    // The create fails because the intermediate folders do not exist. The message keeps the full
    // path with its slashes.
    EXPECT_EQ(Message(true, false, "no/such/dir.dat"), "Cannot create file \"" + folder.File("no/such/dir.dat") + "\"");
    std::filesystem::create_directory(folder.File("sub"));
    EXPECT_EQ(Message(false, false, "sub"), "Cannot open file \"" + folder.File("sub") + "\"");
}

TEST_F(DiskFileTest, CreateTruncatesAnExistingFile)
{
    testsupport::WriteDiskFile(folder.File("t.dat"), Pattern(100));
    // create is true on an existing 100-byte file, so the file comes back empty and writable.
    TAbstractFile* file = store.OpenFile("t.dat", true, false, false);
    EXPECT_EQ(file->GetSize(), 0);
    EXPECT_FALSE(file->ReadOnly());
}

TEST_F(DiskFileTest, WriteOfZeroBytesSetsTheEndAtThePosition)
{
    TAbstractFile* file = store.OpenFile("t.dat", true, false, false);
    file->WriteBuffer(Pattern(100).data(), 100);
    file->SetPosition(30);
    // A zero-length Write is not a no-op. With the position at 30 in a 100-byte file, it returns 0
    // and cuts the file to 30 bytes.
    EXPECT_EQ(file->Write(nullptr, 0), 0);
    EXPECT_EQ(file->GetSize(), 30);
    EXPECT_EQ(file->GetPosition(), 30);
}

TEST_F(DiskFileTest, SetSizeMovesThePositionToTheNewEnd)
{
    TAbstractFile* file = store.OpenFile("t.dat", true, false, false);
    file->SetSize(5000);
    EXPECT_EQ(file->GetPosition(), 5000);
    file->SetPosition(0);
    // The buffer is filled with 0xFF, so a read that left bytes untouched could not pass as the
    // zeros the grown region must hold.
    std::vector<std::uint8_t> bytes(5000, 0xFF);
    file->ReadBuffer(bytes.data(), 5000);
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(5000, 0));
    file->SetSize(10);
    EXPECT_EQ(file->GetSize(), 10);
}

TEST_F(DiskFileTest, SetSizeOfReadOnlyFileRaisesTheSystemError)
{
    testsupport::WriteDiskFile(folder.File("t.dat"), Pattern(10));
    TAbstractFile* file = store.OpenFile("t.dat", false, true, false);
    // The file was opened read-only, so the resize must raise EOSError and the file on disk keeps
    // its 10 bytes.
    EXPECT_THROW(file->SetSize(2), EOSError);
    EXPECT_EQ(std::filesystem::file_size(folder.File("t.dat")), 10u);
}

TEST_F(DiskFileTest, SeekBeforeTheStartRaises)
{
    TAbstractFile* file = store.OpenFile("t.dat", true, false, false);
    // A seek to one byte before the start raises and leaves the position at 0.
    EXPECT_THROW(file->Seek(-1, 0), EOSError);
    EXPECT_EQ(file->GetPosition(), 0);
}

// Who may open a file that another open already holds.
struct SharingCase {
    const char* label;
    bool firstExclusive;
    bool firstReadOnly;
    bool secondExclusive;
    bool secondReadOnly;
    // The expected outcome: true when the second OpenFile must succeed, false when it must throw
    // EEngineError.
    bool secondOpens;
};

// Lets gtest name a failing case by its label instead of dumping the struct's bytes.
void PrintTo(const SharingCase& c, std::ostream* out)
{
    *out << c.label;
}

class DiskFileSharing : public ::testing::TestWithParam<SharingCase> {};

// Two separate stores on one folder act as two independent openers. The first file is never
// closed, so it still holds s.dat when the second open runs.
TEST_P(DiskFileSharing, SecondOpenerIsAdmittedOnlyWhenNeitherIsExclusive)
{
    const SharingCase& c = GetParam();
    TempFolder folder;
    testsupport::WriteDiskFile(folder.File("s.dat"), Pattern(10));
    TDiskPlainFileSystem first(folder.Path());
    TDiskPlainFileSystem second(folder.Path());
    first.OpenFile("s.dat", false, c.firstReadOnly, c.firstExclusive);
    if (c.secondOpens) {
        EXPECT_NO_THROW(second.OpenFile("s.dat", false, c.secondReadOnly, c.secondExclusive));
    } else {
        EXPECT_THROW(second.OpenFile("s.dat", false, c.secondReadOnly, c.secondExclusive), EEngineError);
    }
}

// In these eight cases, an exclusive open on either side refuses the second opener, even when both
// are read-only. Only two shared opens coexist, here writer with writer and writer with reader.
// The last argument names each instance by its label.
INSTANTIATE_TEST_SUITE_P(
    Locks, DiskFileSharing,
    ::testing::Values(SharingCase{"ExclusiveThenExclusive", true, false, true, false, false},
                      SharingCase{"ExclusiveThenSharedWriter", true, false, false, false, false},
                      SharingCase{"ExclusiveThenSharedReader", true, false, false, true, false},
                      SharingCase{"ExclusiveReaderThenSharedReader", true, true, false, true, false},
                      SharingCase{"SharedThenExclusive", false, false, true, false, false},
                      SharingCase{"SharedReaderThenExclusiveReader", false, true, true, true, false},
                      SharingCase{"SharedThenSharedWriter", false, false, false, false, true},
                      SharingCase{"SharedWriterThenSharedReader", false, false, false, true, true}),
    [](const auto& info) { return std::string(info.param.label); });

// Runs body in a child process and returns its exit code (or -1).
template <typename Body>
int RunInChild(Body body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        int code = 99;
        try {
            // Any exception becomes code 98, and _exit ends the child without running destructors
            // or atexit handlers of the test runner's forked state.
            code = body();
        } catch (...) {
            code = 98;
        }
        ::_exit(code);
    }
    int status = 0;
    // A failed fork, a wait for another pid, or a child ended by a signal gives -1, which no body
    // in this file returns.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The parent holds x.dat exclusively with 20 bytes written. The child, with its own store, must be
// refused both a create and a plain open. It returns 1 or 2 to say which one wrongly succeeded.
TEST(DiskFileAcrossProcesses, AnotherProcessCannotWriteAnExclusivelyHeldFile)
{
    TempFolder folder;
    TDiskPlainFileSystem store(folder.Path());
    TAbstractFile* held = store.OpenFile("x.dat", true, false, true);
    held->WriteBuffer(Pattern(20).data(), 20);

    const int code = RunInChild([&] {
        TDiskPlainFileSystem other(folder.Path());
        try {
            other.OpenFile("x.dat", true, false, false);  // create would truncate
            return 1;
        } catch (const EEngineError&) {
        }
        try {
            other.OpenFile("x.dat", false, false, false);
            return 2;
        } catch (const EEngineError&) {
        }
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(held->GetSize(), 20);  // the refused create truncated nothing
}

// The child's codes 1 to 5 name the step that went wrong. Code 10 means it could not drop
// privileges, and 11 means the file is still writable for the current user.
TEST(DiskFileReadOnlyFallback, FileWithoutWritePermissionOpensReadOnly)
{
    // Permission bits do not bind root, so the open runs in a child that drops
    // to an unprivileged user when the test runs as root.
    TempFolder folder;
    testsupport::WriteDiskFile(folder.File("r.dat"), Pattern(32));
    ASSERT_EQ(::chmod(folder.File("r.dat").c_str(), 0444), 0);
    // Mode 0755 on the folder lets an unprivileged user reach the file inside.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);

    const int code = RunInChild([&] {
        // The group is changed before the user, because once setuid drops root the process may no
        // longer call setgid.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return 10;
        if (::access(folder.File("r.dat").c_str(), W_OK) == 0)
            return 11;
        TDiskPlainFileSystem store(folder.Path());
        TAbstractFile* file = store.OpenFile("r.dat", false, false, false);
        if (!file->ReadOnly())
            return 1;
        std::vector<std::uint8_t> bytes(32);
        file->ReadBuffer(bytes.data(), 32);
        if (bytes != Pattern(32))
            return 2;
        // A write through the fallback handle must move no bytes; only a positive count fails the
        // test.
        if (file->Write(bytes.data(), 1) > 0)
            return 3;
        store.CloseFile(file);
        try {
            // Create is not allowed to fall back to read-only. It must fail with the create
            // wording for the full path.
            TDiskFile failing(nullptr, store.Folder(), "r.dat");
            failing.Open(true);
            return 4;
        } catch (const EEngineError& error) {
            return std::string(error.what()) == "Cannot create file \"" + folder.File("r.dat") + "\"" ? 0 : 5;
        }
    });
    if (code == 10)
        GTEST_SKIP() << "cannot drop to an unprivileged user to test permission bits";
    EXPECT_EQ(code, 0);
}

TEST(DiskFileReadOnlyFallback, AFileTheSystemRefusesToWriteOpensReadOnlyEvenForRoot)
{
    // A read-only kernel parameter refuses write access to every user.
    const char* path = "/proc/sys/kernel/osrelease";
    if (::access(path, R_OK) != 0)
        GTEST_SKIP() << path << " is not readable here";
    TDiskPlainFileSystem store("/proc/sys/kernel");
    TAbstractFile* file = nullptr;
    // readOnly is false in this request, so a read-only result shows the fallback at work, not a
    // read-only request.
    ASSERT_NO_THROW(file = store.OpenFile("osrelease", false, false, false));
    EXPECT_TRUE(file->ReadOnly());
    char first = 0;
    EXPECT_EQ(file->Read(&first, 1), 1);
}

// The temporary store never creates q.dat under its own name, even while the file is open and
// written. Once the store goes out of scope, the folder is empty.
TEST(DiskFileTemporary, TemporaryFilesNeverStayOnDisk)
{
    TempFolder folder;
    {
        TTemporaryPlainFileSystem store(folder.Path());
        TAbstractFile* file = store.OpenFile("q.dat", true, false, false);
        file->WriteBuffer(Pattern(1000).data(), 1000);
        EXPECT_FALSE(std::filesystem::exists(folder.File("q.dat")));
        file->SetPosition(0);
        std::vector<std::uint8_t> bytes(1000);
        file->ReadBuffer(bytes.data(), 1000);
        EXPECT_EQ(bytes, Pattern(1000));
        // Mode changes must not close (and so destroy) the file.
        file->SetReadOnly(true);
        file->SetExclusive(true);
        EXPECT_EQ(file->GetSize(), 1000);
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

} // namespace
} // namespace filomark
