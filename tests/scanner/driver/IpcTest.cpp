/* The interface library's IPC wrappers across processes: semaphores private
 * to the user, lock files that another process holds, and the timed
 * condition wait. */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "OvraDrvIpc.h"
#include "TempDir.h"

using namespace ovrdrv;

TEST(Ipc, SemaphoresAreTheUsersAndOpenedWhenTheyExist) {
    // The process id keeps test runs going at the same time from meeting in one semaphore.
    const std::string name = "ovrdrv-test-" + std::to_string(getpid());
    sem_Info first, second;
    InitialInvalidOvraSemaphore(&first);
    EXPECT_FALSE(IsValidOvraSemaphore(&first));
    ASSERT_TRUE(CreateOvraSemaphore(&first, name.c_str(), 0));
    EXPECT_EQ(first.bCreated, 1);
    EXPECT_NE(std::string(first.szName).find(std::to_string(geteuid())), std::string::npos);
    struct stat st = {};
    // On Linux glibc keeps a named semaphore as a file under /dev/shm with "sem." before its name,
    // so stat can read its mode. The name's leading slash is skipped: "/x.1000" is found at
    // /dev/shm/sem.x.1000.
    ASSERT_EQ(stat(("/dev/shm/sem." + std::string(first.szName + 1)).c_str(), &st), 0) << first.szName;
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    /* A second wrapper opens the same semaphore and does not remove it. */
    InitialInvalidOvraSemaphore(&second);
    ASSERT_TRUE(CreateOvraSemaphore(&second, name.c_str(), 0));
    EXPECT_EQ(second.bCreated, 0);
    // The count starts at 0, so this take fails. After one post through the first wrapper it
    // succeeds, which shows that both reach the same semaphore.
    EXPECT_FALSE(TryWaitOvraSemaphore(&second));
    EXPECT_EQ(PostOvraSemaphore(&first), 0);
    EXPECT_TRUE(TryWaitOvraSemaphore(&second));
    // The opener goes first: the file must outlast it and vanish only when the creator is
    // destroyed.
    EXPECT_TRUE(DestroyOvraSemaphore(&second));
    EXPECT_EQ(stat(("/dev/shm/sem." + std::string(first.szName + 1)).c_str(), &st), 0);
    EXPECT_TRUE(DestroyOvraSemaphore(&first));
    EXPECT_NE(stat(("/dev/shm/sem." + std::string(first.szName + 1)).c_str(), &st), 0);
    /* A name made by someone else's rules (open to others) is not used. */
    const std::string open = "ovrdrv-test-open-" + std::to_string(getpid());
    // This has to equal the name the wrapper builds from `open`; otherwise the wrapper would make
    // a fresh semaphore of its own and succeed.
    const std::string openFull = "/" + open + "." + std::to_string(geteuid());
    // sem_open applies the umask, and a usual 022 would turn 0666 into 0644. The mask holds for
    // the whole process, so it is put back at once.
    const mode_t mask = umask(0);
    sem_t* foreign = sem_open(openFull.c_str(), O_CREAT | O_EXCL, 0666, 0);
    umask(mask);
    ASSERT_NE(foreign, SEM_FAILED);
    sem_Info taken;
    InitialInvalidOvraSemaphore(&taken);
    EXPECT_FALSE(CreateOvraSemaphore(&taken, open.c_str(), 0));
    sem_close(foreign);
    sem_unlink(openFull.c_str());
    /* Names that would leave the user's name space are refused. */
    sem_Info bad;
    InitialInvalidOvraSemaphore(&bad);
    EXPECT_FALSE(CreateOvraSemaphore(&bad, "a/b", 0));
    EXPECT_FALSE(CreateOvraSemaphore(&bad, std::string(100, 'x').c_str(), 0));
}

TEST(Ipc, ALockHeldByAnotherProcess) {
    vexo_test::TempDir dir;
    const std::string path = dir.file("lock");
    // The pipes set the order: a byte on `ready` says the child holds the lock, a byte on
    // `release` lets it go.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    // A real second process is needed because POSIX record locks never conflict within one
    // process.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        lockf_Info held;
        InitialInvalidOvraLockf(&held);
        // _exit skips the exit handlers and buffered output that the child inherited from the test
        // program.
        if (!CreateOvraLockf(&held, path.c_str()) || !LockOvraLockf(&held, 1, false)) _exit(1);
        const char c = 1;
        (void)!write(ready[1], &c, 1);
        char r;
        (void)!read(release[0], &r, 1);
        UnlockOvraLockf(&held);
        DestroyOvraLockf(&held);
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    lockf_Info lock;
    InitialInvalidOvraLockf(&lock);
    ASSERT_TRUE(CreateOvraLockf(&lock, path.c_str()));
    const auto start = std::chrono::steady_clock::now();
    // The limit of 1 is in seconds, as the bounds on the elapsed time show; the upper one leaves
    // room for a busy machine.
    EXPECT_FALSE(LockOvraLockf(&lock, 1, false));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(ms.count(), 900);
    EXPECT_LT(ms.count(), 3000);
    (void)!write(release[1], &c, 1);
    int status = 0;
    // Once the child is reaped its lock is gone, so the next attempt can do with a wait of 0.
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(LockOvraLockf(&lock, 0, false));
    UnlockOvraLockf(&lock);
    DestroyOvraLockf(&lock);
    struct stat st = {};
    // The lock file stays on disk after both processes have destroyed their wrappers.
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

TEST(Ipc, LockFilesAreNeverFollowedOrShared) {
    vexo_test::TempDir dir;
    const std::string target = dir.file("target"), link = dir.file("link");
    vexo_test::WriteFile(target, "");
    // The link's target exists and is a regular file, so the refusal comes from the link itself.
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    lockf_Info lock;
    InitialInvalidOvraLockf(&lock);
    EXPECT_FALSE(CreateOvraLockf(&lock, link.c_str()));
    EXPECT_FALSE(CreateOvraLockf(&lock, dir.path().c_str()));  // a folder
    EXPECT_FALSE(IsValidOvraLockf(&lock));
}

TEST(Ipc, TimedConditionWait) {
    ovrshared::mutex_Info mutex;
    ovrshared::cond_Info condition;
    ovrshared::InitialInvalidOvraMutex(&mutex);
    ovrshared::InitialInvalidOvraCondition(&condition);
    ovrshared::CreateOvraMutex(&mutex);
    ovrshared::CreateOvraCondition(&condition);
    // As with pthread conditions, the caller holds the mutex when it starts to wait and holds it
    // again after a timeout, hence the unlock below.
    ovrshared::LockOvraMutex(&mutex);
    const auto start = std::chrono::steady_clock::now();
    // Nobody signals, so the wait runs out. 1500 is no whole number of seconds: a wait that
    // dropped the odd 500 ms would end near 1000 and miss the lower bound of 1400.
    EXPECT_EQ(TimedWaitOvraCondition(&condition, &mutex, 1500), ETIMEDOUT);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(ms.count(), 1400);
    EXPECT_LT(ms.count(), 3000);
    ovrshared::UnlockOvraMutex(&mutex);
    ovrshared::DestroyOvraCondition(&condition);
    ovrshared::DestroyOvraMutex(&mutex);
}
