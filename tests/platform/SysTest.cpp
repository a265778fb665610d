/*
 * Checks the system layer: events, threads, timers, text encodings, child processes, private
 * files, clocks and the instance lock. The timer tests share one timer thread and pass callbacks
 * that refer to local variables, so each timer has to be killed before its test returns. File
 * tests work below the common data folder, and those with a subfolder clear it first.
 * InstanceLock.Probe is no test of its own: the lock test starts this same program again with only
 * that case selected and reads the answer from the exit code.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "fixtures/FileSizeLimit.h"
#include "sys/Clock.h"
#include "sys/CodePage.h"
#include "sys/InstanceLock.h"
#include "sys/Paths.h"
#include "sys/Process.h"
#include "sys/Sync.h"
#include "sys/Thread.h"
#include "sys/TimerThread.h"
#include "sys/WorkerThread.h"

namespace {

using namespace std::chrono_literals;

TEST(Event, AutoResetReleasesOneWaiterManualStaysSet) {
    // The first argument chooses manual reset, the second the initial state. Wait(0) does not
    // block, yet it still uses up the signal of an auto-reset event.
    plat::Event autoEvent(false, false);
    EXPECT_FALSE(autoEvent.Wait(0));
    autoEvent.Set();
    EXPECT_TRUE(autoEvent.Wait(0));
    EXPECT_FALSE(autoEvent.Wait(0));  // cleared by the first wait

    plat::Event manual(true, false);
    manual.Set();
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    manual.Reset();
    EXPECT_FALSE(manual.Wait(10));

    // The earlier waits left the event cleared, so the endless wait below can end only through
    // this Set, made from another thread after 20 ms.
    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        autoEvent.Set();
    });
    EXPECT_TRUE(autoEvent.Wait(plat::kInfinite));
    setter.join();
}

TEST(Thread, NamesItselfAndReportsItsKernelId) {
    plat::Thread t;
    std::string name;
    uint32_t id = 0;
    // The thread writes name and id without a lock; the test reads them only after Join, which
    // orders the accesses. Linux keeps at most 15 characters of a thread name, and this one has
    // 12.
    ASSERT_TRUE(t.Start("named-worker", plat::ThreadPriority::BelowNormal, [&] {
        char buf[32] = {};
        pthread_getname_np(pthread_self(), buf, sizeof buf);
        name = buf;
        id = plat::CurrentThreadId();
    }));
    // A second Start is refused until the thread has been joined, even if its body has already
    // returned.
    EXPECT_FALSE(t.Start("again", plat::ThreadPriority::Normal, [] {}));
    t.Join();
    EXPECT_EQ(name, "named-worker");
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, plat::CurrentThreadId());
}

TEST(WorkerThread, RunsTasksInOrderAndDrainsOnStop) {
    plat::WorkerThread worker;
    EXPECT_FALSE(worker.Post([] {}));  // not started
    ASSERT_TRUE(worker.Start("queue"));
    std::vector<int> seen;
    // Only the worker appends to seen, and the test reads it only after Stop, so it needs no lock.
    for (int i = 0; i < 100; ++i) worker.Post([&, i] { seen.push_back(i); });
    bool onWorker = false;
    // Send returns after the task has run, unlike Post; that is why onWorker can be read on the
    // next line.
    worker.Send([&] { onWorker = worker.IsCurrent(); });
    EXPECT_TRUE(onWorker);
    for (int i = 100; i < 200; ++i) worker.Post([&, i] { seen.push_back(i); });
    // Stop runs what is still queued before the worker ends. Dropping the queue would leave fewer
    // than 200 entries whenever the second hundred had not all run yet.
    worker.Stop();
    ASSERT_EQ(seen.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(seen[static_cast<size_t>(i)], i);
    EXPECT_FALSE(worker.Post([] {}));
}

TEST(TimerThread, CallbackMayKillItsOwnTimer) {
    auto& timers = plat::TimerThread::Instance();
    std::atomic<int> ticks{0};
    plat::Event done(true, false);
    // The callback uses the id handed to it, because the first tick may come before the outer id
    // has been assigned.
    uint32_t id = timers.SetPeriodic(5, [&](uint32_t self) {
        if (++ticks == 3) {
            // This Kill runs on the timer thread itself, so it must not wait for the running
            // callback: it would wait for itself.
            EXPECT_TRUE(timers.Kill(self));
            done.Set();
        }
    });
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(done.Wait(5000));
    // 30 ms is room for six more periods of 5 ms, so a timer that survived its Kill would push the
    // count past 3.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(ticks.load(), 3);
    EXPECT_FALSE(timers.Kill(id));
    // A period of 0 is refused, and the id 0 stands for no timer.
    EXPECT_EQ(timers.SetPeriodic(0, [](uint32_t) {}), 0u);
}

TEST(TimerThread, KillingPendingTimersLeavesTheThreadServingOthers) {
    // The timer thread sleeps towards the earliest deadline; killing that timer wakes it while the
    // deadline it slept on is gone (AddressSanitizer catches any read of it).
    auto& timers = plat::TimerThread::Instance();
    for (int round = 0; round < 20; ++round) {
        uint32_t pending = timers.SetPeriodic(60000, [](uint32_t) {});
        ASSERT_NE(pending, 0u);
        // The pause gives the timer thread time to fall asleep towards the 60 s deadline before
        // Kill takes that deadline away.
        std::this_thread::sleep_for(1ms);
        EXPECT_TRUE(timers.Kill(pending));
    }
    std::atomic<int> ticks{0};
    plat::Event ticked(true, false);
    // Two ticks show that the thread still runs after the 20 kills and that it sets the timer
    // again after the first tick.
    uint32_t live = timers.SetPeriodic(2, [&](uint32_t) {
        if (++ticks == 2) ticked.Set();
    });
    EXPECT_TRUE(ticked.Wait(5000));
    EXPECT_TRUE(timers.Kill(live));
}

TEST(TimerThread, KillFromAnotherThreadWaitsForARunningCallback) {
    auto& timers = plat::TimerThread::Instance();
    std::atomic<bool> inside{false}, finished{false};
    plat::Event entered(true, false);
    uint32_t id = timers.SetPeriodic(1, [&](uint32_t) {
        inside = true;
        entered.Set();
        std::this_thread::sleep_for(50ms);
        finished = true;
        inside = false;
    });
    ASSERT_TRUE(entered.Wait(5000));
    // The event is set at the start of the callback, so this Kill normally falls into its 50 ms
    // sleep. Returning at once would leave finished false and inside true. Callers rely on the
    // wait: once Kill has returned, they may destroy what the callback refers to.
    EXPECT_TRUE(timers.Kill(id));
    EXPECT_TRUE(finished.load());
    EXPECT_FALSE(inside.load());
}

TEST(CodePage, RoundTripsForEachFarEastCodePage) {
    // Some samples lie outside the base standards and exist only in the Windows extensions, such
    // as ① in 932 and 똠 in 949; a converter for the plain standard would fail on them.
    struct Case {
        int codePage;
        const char* utf8;
        // clang-format off
    } cases[] = {
        {932, "日本語テキスト ｶﾀｶﾅ ①№"},
        {936, "简体中文 €"},
        {949, "한국어 똠"},
        {950, "繁體中文 €"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        ASSERT_TRUE(plat::IsCodePageSupported(c.codePage));
        auto bytes = plat::Utf8ToCodePage(c.codePage, c.utf8);
        ASSERT_TRUE(bytes.has_value());
        // Without this check, a conversion that merely copied its input would pass each of the
        // round trips.
        EXPECT_NE(*bytes, c.utf8);
        EXPECT_EQ(plat::CodePageToUtf8(c.codePage, *bytes), c.utf8);
        auto utf16 = plat::CodePageToUtf16(c.codePage, *bytes);
        ASSERT_TRUE(utf16.has_value());
        EXPECT_EQ(plat::Utf16ToUtf8(*utf16), c.utf8);
        EXPECT_EQ(plat::Utf16ToCodePage(c.codePage, *utf16), bytes);
        // wchar_t has 32 bits on Linux, so wide text is a separate form from the UTF-16 tested
        // above.
        auto wide = plat::CodePageToWide(c.codePage, *bytes);
        ASSERT_TRUE(wide.has_value());
        EXPECT_EQ(plat::WideToCodePage(c.codePage, *wide), bytes);
    }
}

TEST(CodePage, KnownBytesAndRefusals) {
    // Fixed bytes catch what a round trip cannot: an encoder and a decoder that share the same
    // mistake.
    EXPECT_EQ(plat::Utf8ToCodePage(936, "€"), std::string("\x80"));
    EXPECT_EQ(plat::Utf8ToCodePage(949, "똠"), std::string("\x8c\x63"));
    EXPECT_EQ(plat::Utf8ToCodePage(950, "€"), std::string("\xa3\xe1"));
    EXPECT_FALSE(plat::Utf8ToCodePage(950, "简").has_value());    // not in Big5
    EXPECT_FALSE(plat::CodePageToUtf8(936, "\xd6").has_value());  // cut-off double byte
    EXPECT_FALSE(plat::Utf8ToUtf16("\xff\xfe\xfd").has_value());  // not UTF-8
    EXPECT_FALSE(plat::IsCodePageSupported(0));
    // Empty text converts to an empty string, not to the missing value that marks a failure.
    EXPECT_EQ(plat::CodePageToUtf8(936, ""), std::string());
}

// A unit that cannot be converted costs one replacement, and the conversion goes on after it. In
// the CP936 sample c4 e3 gives 你, ff gives #, ba c3 gives 好, the exclamation mark stays, and the
// lone d6 gives #.
TEST(CodePage, ReplacingConversionSkipsOnlyWhatCannotBeConverted) {
    // Wide to code page: a character the code page lacks is one 4-byte unit.
    std::wstring wide = L"a\U0001F600b\u7B80";
    // The converter takes raw bytes, here four units of 4 bytes. The last argument is the width to
    // skip on a failure; skipping a single byte would put the following units out of step.
    std::string_view units(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
    EXPECT_EQ(plat::ConvertEncodingReplacing("WCHAR_T", "CP950", units, "?", sizeof(wchar_t)), "a?b?");
    // Code page to UTF-8: a stray byte in the middle and a cut-off double byte at the end.
    EXPECT_EQ(plat::ConvertEncodingReplacing("CP936", "UTF-8", "\xc4\xe3\xff\xba\xc3!\xd6", "#"), "你#好!#");
    EXPECT_EQ(plat::ConvertEncodingReplacing("CP936", "UTF-8", "plain", "#"), "plain");
    // An unknown encoding name fails as a whole, since there is no converter to run.
    EXPECT_FALSE(plat::ConvertEncodingReplacing("NO-SUCH-ENCODING", "UTF-8", "x", "#"));
}

TEST(Process, SpawnsWithAnArgumentVectorNeverAShell) {
    auto dir = plat::DataFolder() / "spawn";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The argument holds shell syntax; it must reach the program as one literal file name.
    auto marker = dir / "spawned; touch hacked $(touch hacked2)";
    auto r = plat::SpawnProcess({"touch", marker.string()});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(plat::WaitProcess(r.pid, 5000), 0);
    EXPECT_TRUE(std::filesystem::exists(marker));
    // One entry means that nothing split the argument; a shell would have created further files at
    // the semicolon and the substitution.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);

    auto failing = plat::SpawnProcess({"false"});
    EXPECT_EQ(plat::WaitProcess(failing.pid, 5000), 1);
    // A program that cannot be started is reported by SpawnProcess itself, not later through an
    // exit code.
    EXPECT_FALSE(plat::SpawnProcess({"/nonexistent/program"}).ok());
    EXPECT_FALSE(plat::SpawnProcess({}).ok());

    auto sleeper = plat::SpawnProcess({"sleep", "30"});
    ASSERT_TRUE(sleeper.ok());
    // No value means that the time ran out and the child still runs, so it has to be ended before
    // the test leaves.
    EXPECT_FALSE(plat::WaitProcess(sleeper.pid, 20).has_value());
    plat::EndProcess(sleeper.pid, 1000);
}

TEST(Paths, DataFolderAtomicPrivateWritesAndBaseNames) {
    auto dir = plat::DataFolder();
    ASSERT_FALSE(dir.empty());
    if (const char* home = std::getenv("PARLEVO_HOME")) {
        EXPECT_EQ(dir, std::filesystem::path(home));
    }
    auto file = dir / "client.ini";
    ASSERT_TRUE(plat::WritePrivateFileAtomic(file, "a:1\r\n"));
    // The second write replaces the whole content rather than adding to it.
    ASSERT_TRUE(plat::WritePrivateFileAtomic(file, "b:2\r\n"));
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "b:2\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Missing parent folders are not created; the write fails.
    EXPECT_FALSE(plat::WritePrivateFileAtomic(dir / "no" / "such" / "dir", "x"));

    EXPECT_EQ(plat::BaseName("a/b/c.txt"), "c.txt");
    // Backslashes separate folders here too, although Linux allows them in file names.
    EXPECT_EQ(plat::BaseName("C:\\docs\\d.ppt"), "d.ppt");
    EXPECT_EQ(plat::BaseName("plain"), "plain");
}

TEST(Clock, ManualClockMovesOnlyWhenTold) {
    plat::ManualClock clock(500);
    EXPECT_EQ(clock.NowMs(), 500u);
    // SleepMs on the manual clock only moves its time: 500 + 250 + 1 = 751.
    clock.SleepMs(250);
    clock.Advance(1);
    EXPECT_EQ(clock.NowMs(), 751u);
    uint32_t a = plat::TickCount();
    std::this_thread::sleep_for(20ms);
    // The unsigned difference stays right even if the counter wraps between the two readings; 19
    // instead of 20 leaves a millisecond for rounding.
    EXPECT_GE(plat::TickCount() - a, 19u);
}

}  // namespace

namespace {

TEST(Paths, AppendingMakesTheFilePrivateAndRefusesSymlinks) {
    auto dir = plat::DataFolder() / "append";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto file = dir / "NoteInfo.txt";
    std::ofstream(file) << "old\n";
    ::chmod(file.c_str(), 0644);
    // The file already exists with mode 0644, so setting the mode only on creation would not be
    // enough.
    ASSERT_TRUE(plat::AppendPrivateFile(file, "new\n"));
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "old\nnew\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto elsewhere = dir / "elsewhere";
    std::ofstream(elsewhere) << "";
    auto link = dir / "link.txt";
    std::filesystem::create_symlink(elsewhere, link);
    EXPECT_FALSE(plat::AppendPrivateFile(link, "x"));
    // The size shows that nothing was written through the link before the refusal.
    EXPECT_EQ(std::filesystem::file_size(elsewhere), 0u);
}

TEST(Paths, AFullDiskLeavesNoTornEntryAndFifosAreRefusedWithoutBlocking) {
    auto dir = plat::DataFolder() / "full";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto file = dir / "notes.txt";
    ASSERT_TRUE(plat::AppendPrivateFile(file, std::string(100, 'a')));
    {
        // With 100 bytes in the file and a limit of 150, only 50 of the next 100 fit. The append
        // must take back that part, so the file ends at 100 bytes again.
        FileSizeLimit full(150);
        ASSERT_TRUE(full.ok());
        EXPECT_FALSE(plat::AppendPrivateFile(file, std::string(100, 'b')));
    }
    std::string text;
    ASSERT_TRUE(plat::ReadRegularFile(file, &text));
    EXPECT_EQ(text, std::string(100, 'a'));

    // A FIFO under one of our names: neither an open for writing nor one for reading waits for a peer.
    const auto fifo = dir / "client.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(plat::AppendPrivateFile(fifo, "x"));
    EXPECT_EQ(plat::OpenPrivateFile(fifo, O_WRONLY | O_CREAT | O_TRUNC), -1);
    EXPECT_FALSE(plat::ReadRegularFile(fifo, &text));
    // A failed read leaves the caller's string as it was.
    EXPECT_EQ(text, std::string(100, 'a'));
    EXPECT_FALSE(plat::ReadRegularFile(dir / "missing", &text));
    // errno must survive the failed call, so that a caller can tell a missing file from other
    // failures.
    EXPECT_EQ(errno, ENOENT);
}

TEST(InstanceLock, Probe) {
    if (!std::getenv("INSTANCE_LOCK_PROBE")) GTEST_SKIP() << "only as a child of the lock tests";
    // Exit code 0 means the lock was obtained, 1 that it was refused.
    std::exit(plat::AcquireInstanceLock("probe") ? 0 : 1);
}

// Without a runtime folder, copies with their own data folders still share one lock, kept in a folder of the
// user's that others cannot write; a folder open to others is not trusted and each data folder is used.
TEST(InstanceLock, CopiesWithOwnDataFoldersShareOneLockOnlyInAPrivateFolder) {
    char tmp[] = "/tmp/instance-lock-XXXXXX";
    ASSERT_NE(mkdtemp(tmp), nullptr);
    const std::filesystem::path root = tmp;
    // The lock folder has to be found under this name, formed from TMPDIR and the user id, or the
    // set-up below would prepare a folder that is not used.
    const std::filesystem::path lockFolder = root / ("parlevo-" + std::to_string(getuid()));
    // Returns the exit code of a fresh copy of this program: 0 for lock obtained, 1 for refused,
    // 127 if it could not be started, and -1 if a signal ended it.
    auto probe = [&](const std::string& home) {
        pid_t pid = fork();
        if (pid == 0) {
            unsetenv("XDG_RUNTIME_DIR");
            setenv("TMPDIR", tmp, 1);
            setenv("PARLEVO_HOME", home.c_str(), 1);
            setenv("INSTANCE_LOCK_PROBE", "1", 1);
            execl("/proc/self/exe", "probe", "--gtest_filter=InstanceLock.Probe",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = -1;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // A holder: a child that takes the lock, says so, and keeps it until its end pipe closes.
    for (const bool openToOthers : {false, true}) {
        SCOPED_TRACE(openToOthers ? "lock folder open to others" : "private lock folder");
        std::filesystem::remove_all(lockFolder);
        if (openToOthers) {
            ASSERT_EQ(mkdir(lockFolder.c_str(), 0700), 0);
            // The mode given to mkdir is cut by the umask, so only chmod surely opens the folder
            // to others.
            ASSERT_EQ(chmod(lockFolder.c_str(), 0777), 0);
        }
        int ready[2], end[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(end), 0);
        const pid_t holder = fork();
        if (holder == 0) {
            unsetenv("XDG_RUNTIME_DIR");
            setenv("TMPDIR", tmp, 1);
            setenv("PARLEVO_HOME", (root / "home-a").c_str(), 1);
            // The child must close its own copy of the write end; otherwise its read below would
            // never see the end of the pipe.
            close(end[1]);
            const char held = plat::AcquireInstanceLock("probe") ? 'y' : 'n';
            if (write(ready[1], &held, 1) != 1) _exit(2);
            char c;
            while (read(end[0], &c, 1) < 0 && errno == EINTR) {
            }
            _exit(0);
        }
        // With this copy closed, a holder that dies before it answers makes the read below return
        // 0 instead of blocking.
        close(ready[1]);
        close(end[0]);
        char held = 0;
        ASSERT_EQ(read(ready[0], &held, 1), 1);
        EXPECT_EQ(held, 'y');
        // With a private folder both homes meet at one lock and the probe is refused (1); with an
        // open folder home-b uses its own data folder and succeeds (0).
        EXPECT_EQ(probe((root / "home-b").string()), openToOthers ? 0 : 1);
        // This close ends the holder's read and lets it exit, so it must come before the waitpid,
        // which would otherwise wait forever.
        close(end[1]);
        close(ready[0]);
        waitpid(holder, nullptr, 0);
    }
    std::filesystem::remove_all(root);
}

}  // namespace
