// Kernel start and stop, callback dispatch, switches, diagnostics, system
// objects and the assertion report.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/child_process.h"
#include "support/kernel_fixture.h"

using kxtest::CallbackLog;
using kxtest::KernelTest;
using KernelAccess = KernelTest;

namespace {

// The two arrays run in parallel with the list the kernel returns, so an index ties a name, a
// handle and a table position together; a change to the table order needs the same change in both
// arrays.
TEST_F(KernelAccess, VersionAndSystemObjectsInTableOrder) {
    EXPECT_STREQ(kx_KernelVersion(), "2.81");
    EXPECT_NE(kx_GetCopyrightNotice(), nullptr);
    SDAH list{0, nullptr};
    ASSERT_EQ(kx_ListSystemObjects(&list), 8);
    const char *names[] = {"*", "*EMPTY*", "*0", "*1", "*X=0", "*Y=0", "*Z=0", "*UNIFORM"};
    kx_OBJ handles[] = {kx_DEFAULTOBJECT, kx_INVALIDOBJECT, kx_BEAD0OBJECT, kx_BEAD1OBJECT,
                        kx_PLANEX0OBJECT, kx_PLANEY0OBJECT, kx_PLANEZ0OBJECT, kx_UNIFORM_OBJECT};
    for (int i = 0; i < 8; ++i) {
        // The assertion ends the test on a null handle before that handle is passed to the name
        // and query calls below.
        ASSERT_NE(handles[i], nullptr);
        EXPECT_EQ(list.data[i], handles[i]);
        EXPECT_STREQ(kx_GetObjectName(handles[i]), names[i]);
        EXPECT_STREQ(kx_SystemObjectName(handles[i]), names[i]);
        EXPECT_EQ(kx_SystemObject(names[i]), handles[i]);
        EXPECT_EQ(kx_IsSystemObject(handles[i]), 1);
        // System objects belong to no model, which shows as id -1, a null model and a lock that is
        // already on.
        EXPECT_EQ(kx_GetObjectId(handles[i]), -1);
        EXPECT_EQ(kx_GetObjectLocked(handles[i]), 1);
        EXPECT_EQ(kx_GetObjectModel(handles[i]), nullptr);
    }
    EXPECT_STREQ(kx_DEFAULTOBJECT_NAME, "*");
    EXPECT_STREQ(kx_RAWOBJECT_NAME, "**NO INIT**");
    // Lookup by name is case-sensitive: this text differs from "*X=0" in one letter and finds
    // nothing.
    EXPECT_EQ(kx_SystemObject("*x=0"), nullptr);
    // The answer is the plane's number, with X as 1 and Z as 3; a system object that is not a
    // plane gives 0.
    EXPECT_EQ(kx_WhichSystemPlane(kx_SystemObject("*X=0")), 1);
    EXPECT_EQ(kx_WhichSystemPlane(kx_PLANEZ0OBJECT), 3);
    EXPECT_EQ(kx_WhichSystemPlane(kx_BEAD0OBJECT), 0);
    EXPECT_EQ(kx_IsPlane(kx_PLANEY0OBJECT), 1);
    EXPECT_EQ(kx_IsPlane(kx_UNIFORM_OBJECT), 0);
    kx_OBJ p = kxtest::point(model, "p1");
    EXPECT_EQ(kx_IsSystemObject(p), 0);
    EXPECT_STREQ(kx_SystemObjectName(p), "");
    // kx_IsPlane is wider than kx_WhichSystemPlane: an XPlane built inside a model counts as well,
    // while a point does not.
    kx_OBJ pl = kxtest::build(model, "pl", "XPlane", {1.0});
    ASSERT_NE(pl, nullptr);
    EXPECT_EQ(kx_IsPlane(pl), 1);
    EXPECT_EQ(kx_IsPlane(p), 0);
    kx_RedimSDAH(&list, 0);
}

TEST_F(KernelAccess, DoneFreesSystemObjectsAndInitRestoresThem) {
    kx_DestroyModel(model);
    kx_AccessDone();
    // The handles read as null once the kernel has stopped, so code that runs across a stop has to
    // fetch them again after the next start.
    EXPECT_EQ(kx_DEFAULTOBJECT, nullptr);
    EXPECT_EQ(kx_UNIFORM_OBJECT, nullptr);
    kx_AccessInit(nullptr);
    EXPECT_NE(kx_DEFAULTOBJECT, nullptr);
    EXPECT_EQ(kx_NModels(), 0);
}

TEST_F(KernelAccess, DispatcherResultsFollowTheEnabledSwitch) {
    // An empty slot makes the dispatcher return the value of the enabled switch itself: 1 here, 7
    // after the switch is set to 7, and 0 once it is off.
    for (int slot = 0; slot < 14; ++slot) EXPECT_EQ(kx_InvokeCallback(slot, nullptr), 1) << slot;
    // The setter returns the previous value, which is why this call gives 1 and the later one that
    // switches off gives 7.
    EXPECT_EQ(kx_SetCallbacksEnabled(7), 1);
    EXPECT_EQ(kx_InvokeCallback(3, nullptr), 7);
    CallbackLog::calls().clear();
    kx_SetCallback(3, CallbackLog::record<3>);
    EXPECT_EQ(kx_GetCallback(3), CallbackLog::record<3>);
    // With a callback in the slot the result is 1, not the switch's 7.
    EXPECT_EQ(kx_InvokeCallback(3, nullptr), 1);
    EXPECT_EQ(kx_SetCallbacksEnabled(0), 7);
    // Switched off, the filled slot is not called either: the count checked below is still 1 from
    // the call made while the switch was 7.
    EXPECT_EQ(kx_InvokeCallback(3, nullptr), 0);
    EXPECT_EQ(kx_InvokeCallback(4, nullptr), 0);
    EXPECT_EQ(CallbackLog::count(3), 1);
    // The switch survives a restart; the slots do not.
    restart(nullptr);
    EXPECT_EQ(kx_GetCallbacksEnabled(), 0);
    EXPECT_EQ(kx_GetCallback(3), nullptr);
    // Because the switch outlives a restart, leaving it at 0 would silence callbacks in the tests
    // that run after this one in the same process.
    kx_SetCallbacksEnabled(1);
}

TEST_F(KernelAccess, ObjectCallbacksReachTheHostAndTransientsStaySilent) {
    CallbackLog::calls().clear();
    kx_SetCallback(KXCB_OBJECT_CREATED, CallbackLog::record<3>);
    kx_SetCallback(KXCB_OBJECT_DESTROYED, CallbackLog::record<4>);
    kx_SetCallback(KXCB_OBJECT_ERROR, CallbackLog::record<2>);
    kx_OBJ p = kxtest::point(model, "p");
    ASSERT_EQ(CallbackLog::count(3), 1);
    EXPECT_EQ(CallbackLog::calls().back().second, p);
    // Setting 192 twice reports twice, and going from 192 to 0 reports once more, which makes the
    // count of 3.
    kx_SetObjectError(p, 192);
    kx_SetObjectError(p, 192);
    kx_SetObjectError(p, 0);
    kx_SetObjectError(p, 0); // no error to clear: silent
    EXPECT_EQ(CallbackLog::count(2), 3);
    kx_ObjectDestroy(p);
    EXPECT_EQ(CallbackLog::count(4), 1);

    // The last argument makes the object transient. It can still be found by name and is counted
    // in the model, but its creation, error and destruction leave the three callback counts at 1,
    // 3 and 1.
    kx_OBJ t = kxtest::build(model, "t", "AbsPoint", {1.0, 2.0, 3.0}, {}, {}, true);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(kx_TestObjectFlag(t, KXOF_TRANSIENT), 1);
    EXPECT_EQ(kx_GetObjectFromName(model, "t"), t);
    EXPECT_EQ(kx_NObjects(model), 1);
    kx_SetObjectError(t, 5);
    kx_ObjectDestroy(t);
    EXPECT_EQ(CallbackLog::count(3), 1);
    EXPECT_EQ(CallbackLog::count(4), 1);
    EXPECT_EQ(CallbackLog::count(2), 3);

    // Destroying a model tells the host nothing about its objects.
    kxtest::point(model, "q");
    kx_DestroyModel(model);
    EXPECT_EQ(CallbackLog::count(4), 1);
}

TEST_F(KernelAccess, SwitchesAndDiagnostics) {
    EXPECT_EQ(kx_GetMCReversal(), 1);
    EXPECT_EQ(kx_GetKernelSwitches(), 0u);
    kx_SetKernelSwitch(0, 1);
    // Switch n is bit n of the combined word, so switches 0 and 31 together give 0x80000001; the
    // result is compared as unsigned because the top bit is in use.
    kx_SetKernelSwitch(31, 1);
    EXPECT_EQ(kx_GetKernelSwitch(0), 1);
    EXPECT_EQ(kx_GetKernelSwitches(), 0x80000001u);
    kx_SetKernelSwitch(31, 0);
    EXPECT_EQ(kx_GetKernelSwitches(), 1u);
    // Unlike the callback switch, the kernel switches go back to 0 on a restart.
    restart(nullptr);
    EXPECT_EQ(kx_GetKernelSwitches(), 0u);

    // In the C++ literal the path ends in two backslashes, and both are stripped; trailing forward
    // slashes are treated the same way below.
    kx_SetDiagnosticPrint("C:\\debug\\\\", nullptr);
    EXPECT_STREQ(kx_GetDiagnosticFolder(), "C:\\debug");
    kx_SetDiagnosticPrint("/tmp/dbg//", nullptr);
    EXPECT_STREQ(kx_GetDiagnosticFolder(), "/tmp/dbg");
    SDAI traces{0, nullptr};
    // The 0 and the -2 neither match a query nor end the scan: 7 stands after them and is still
    // found, and asking for 2 does not hit -2.
    for (int v : {0, 4, -2, 7}) kx_AppendToSDAI(&traces, v);
    kx_SetDiagnosticPrint(nullptr, &traces);
    EXPECT_STREQ(kx_GetDiagnosticFolder(), "");
    EXPECT_EQ(kx_IsDiagnosticObject(4), 1);
    EXPECT_EQ(kx_IsDiagnosticObject(7), 1);
    EXPECT_EQ(kx_IsDiagnosticObject(2), 0);
    EXPECT_EQ(kx_IsDiagnosticObject(-1), 0);
    // Emptying the list first makes the next loop store value i as the i-th entry, so 10 is the
    // tenth entry and 11 the first one left out.
    kx_RedimSDAI(&traces, 0);
    // Only the first ten entries are examined.
    for (int i = 1; i <= 12; ++i) kx_AppendToSDAI(&traces, i);
    kx_SetDiagnosticPrint(nullptr, &traces);
    EXPECT_EQ(kx_IsDiagnosticObject(10), 1);
    EXPECT_EQ(kx_IsDiagnosticObject(11), 0);
    kx_RedimSDAI(&traces, 0);
}

TEST_F(KernelAccess, TypeListLeavesOnlyListedTypesSupported) {
    // The value -1 ends the list, so a list holding nothing else supports no type, and building a
    // point then gives null.
    const int32_t none[] = {-1};
    restart(none);
    for (int t = 0; t < kx_NTypes(); ++t) EXPECT_EQ(kx_IsSupportedType(t), 0) << t;
    EXPECT_EQ(kxtest::point(model, "p"), nullptr);
    const int32_t some[] = {16, -1};
    restart(some);
    EXPECT_EQ(kx_IsSupportedType(16), 1);
    EXPECT_EQ(kx_IsSupportedType(66), 0);
    restart(nullptr);
    EXPECT_EQ(kx_IsSupportedType(66), 1);
}

// Gives a test its own pair of empty folders and makes "work" the current one, so a log written to
// a relative path would show up there. The process id in the folder name keeps test processes
// running side by side apart.
class AssertionLog : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        old = std::filesystem::current_path();
        dir = std::filesystem::temp_directory_path() / ("kxassert" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "work");
        std::filesystem::create_directories(dir / "diag");
        std::filesystem::current_path(dir / "work");
    }
    void TearDown() override {
        // The folder setting is cleared first so that the kernel does not keep a path that is
        // about to be removed. The current folder is restored before the tree that contains it is
        // deleted.
        kx_SetDiagnosticPrint(nullptr, nullptr);
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
        KernelTest::TearDown();
    }
    std::filesystem::path old, dir;
};

// The log is kept only in the diagnostic folder the host sets; by default
// nothing is written, in the working folder or anywhere else.
TEST_F(AssertionLog, AppendsToTheLogInTheDiagnosticFolderAndReachesTheHost) {
    // Static because a lambda converts to a plain callback pointer only without captures, so it
    // can reach only variables that need none. The reset on the next line matters when the test
    // runs more than once in a process.
    static KXAssertNote seen;
    seen = KXAssertNote{};
    kx_SetCallback(KXCB_ASSERTION, [](void *arg) { seen = *static_cast<KXAssertNote *>(arg); });
    EXPECT_EQ(kx_Assert("first", "ACCESS", 41), 1);
    EXPECT_STREQ(seen.expression, "first");
    EXPECT_TRUE(std::filesystem::is_empty(dir / "work"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "diag"));
    kx_SetDiagnosticPrint((dir / "diag").c_str(), nullptr);
    EXPECT_EQ(kx_Assert("hObj != kx_DEFAULTOBJECT", "ACCESS", 42), 1);
    EXPECT_STREQ(seen.expression, "hObj != kx_DEFAULTOBJECT");
    EXPECT_EQ(seen.line, 42);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "work"));
    std::ifstream in(dir / "diag" / "vzferror.txt");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("hObj != kx_DEFAULTOBJECT\nFile: ACCESS Line 42\n"), std::string::npos);
    // The first assertion came before a folder was set; it reached the host, but it is not added
    // to the log later.
    EXPECT_EQ(all.find("first"), std::string::npos);
    EXPECT_EQ(all[0], '\n');
    // The stamp line ends with the year of the local clock.
    std::time_t now = std::time(nullptr);
    std::tm tmv{};
    localtime_r(&now, &tmv);
    // A report starts with a newline, so the stamp runs from index 1 up to the second newline.
    // With "\nabc 2024\n" that newline is at index 9, and 8 characters are taken.
    const std::string stamp = all.substr(1, all.find('\n', 1) - 1);
    // The last five characters are a space and four digits; tm_year counts from 1900.
    EXPECT_EQ(stamp.substr(stamp.size() - 5), " " + std::to_string(tmv.tm_year + 1900)) << stamp;
}

TEST_F(AssertionLog, UnwritableLogStillReachesTheHost) {
    kx_SetDiagnosticPrint((dir / "diag").c_str(), nullptr);
    std::filesystem::create_directory(dir / "diag" / "vzferror.txt"); // cannot be opened as a file
    static int calls;
    calls = 0;
    kx_SetCallback(KXCB_ASSERTION, [](void *) { ++calls; });
    kx_Assert("FALSE", "kxobject", 7);
    EXPECT_EQ(calls, 1);
}

// The report is cut to its buffer of 800 characters in the log; the host
// still gets the whole expression.
TEST_F(AssertionLog, ALongExpressionIsCutInTheLogOnly) {
    kx_SetDiagnosticPrint((dir / "diag").c_str(), nullptr);
    static size_t seenLength;
    seenLength = 0;
    kx_SetCallback(KXCB_ASSERTION,
                   [](void *arg) { seenLength = std::strlen(static_cast<KXAssertNote *>(arg)->expression); });
    const std::string expression(2000, 'x');
    kx_Assert(expression.c_str(), "ACCESS", 9);
    EXPECT_EQ(seenLength, 2000u);
    std::ifstream in(dir / "diag" / "vzferror.txt");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t first = all.find('x');
    ASSERT_NE(first, std::string::npos);
    // Counted from the first x to the end of the file: a buffer of 800 keeps 799 characters and a
    // terminator. The expression fills all of them, so the "File:" part behind it is lost.
    EXPECT_EQ(all.size() - first, 799u);
    EXPECT_EQ(all.find("File:"), std::string::npos);
}

// A FIFO of the log's name neither holds the report nor is written to; a
// link of that name is not followed, so the file it names keeps its text.
TEST_F(AssertionLog, NeverWritesIntoAFifoOrThroughALink) {
    kx_SetDiagnosticPrint((dir / "diag").c_str(), nullptr);
    const std::filesystem::path log = dir / "diag" / "vzferror.txt", victim = dir / "victim.txt";
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
    // Opening a FIFO for writing with no reader normally blocks, so the call runs in a child
    // process, where a hang cannot stop the whole test program.
    EXPECT_EQ(kxtest::runInChild([] { return kx_Assert("FALSE", "kxobject", 7) == 1; }, 120), "");
    EXPECT_TRUE(std::filesystem::is_fifo(log));
    // The FIFO has to go first, since a symbolic link cannot be created under a name that already
    // exists.
    std::filesystem::remove(log);
    std::ofstream(victim) << "keep me\n";
    std::filesystem::create_symlink(victim, log);
    kx_Assert("FALSE", "kxobject", 8);
    std::ifstream in(victim);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "keep me\n");
}

} // namespace

namespace {

// Journal files held open by this process.
int openJournalFiles() {
    int n = 0;
    for (const auto &e : std::filesystem::directory_iterator("/proc/self/fd")) {
        // With an error code, a descriptor that closes between the listing and the read is skipped
        // instead of throwing.
        std::error_code ec;
        const auto target = std::filesystem::read_symlink(e.path(), ec);
        if (!ec && target.string().find("kxundo-") != std::string::npos) ++n;
    }
    return n;
}

// Stopping the kernel switches the undo journal off, which closes the
// journals of the models still in its list: their files are gone at once,
// not when the process ends.
TEST_F(KernelAccess, DoneSwitchesTheJournalOffAndClosesItsFiles) {
    // Later counts are compared with this one, so journals already open for other reasons do not
    // disturb the test.
    const int before = openJournalFiles();
    ASSERT_EQ(kx_UndoEnable(1), 0);
    int id = 0;
    ASSERT_EQ(kx_UndoStartTransaction(model, "p", 1, 0, &id), 1);
    ASSERT_NE(kxtest::point(model, "p1"), nullptr);
    ASSERT_EQ(kx_UndoEndTransaction(model, id), 1);
    ASSERT_GT(openJournalFiles(), before);
    kx_MODEL kept = model;
    kx_AccessDone();
    EXPECT_EQ(openJournalFiles(), before);
    EXPECT_EQ(kx_UndoEnable(0), 0); // it was off already
    // The model left the list without being destroyed: free it on a started
    // kernel, as a host that forgot it would.
    kx_AccessInit(nullptr);
    kx_DestroyModel(kept);
}

} // namespace
