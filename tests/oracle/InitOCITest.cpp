// Creating and releasing the process-wide OCI environment.

#include "tests/oracle/OracleClientFixture.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using InitOCITest = OracleClientTest;

// Each case lists the calls the fake client logs along with the mode each one receives. Turning on
// the mutex drops OCIEnvCreate's mode from 11 to 3 and OCIEnvInit's from 8 to 0. opinit appears
// only for threaded clients that offer OCI 7 calls, so 9.0.1, 19.3 and unthreaded 8.1.7 lack it,
// and 7.3 makes no OCI 8 calls at all.
TEST_F(InitOCITest, EnvironmentModeFollowsVersionAndOptions) {
  struct TCase {
    const char* Name;
    const char* Library;
    bool Threaded, EnvMutex, Shared, Events;
    std::string Calls;
  };
  const std::string errorHandle = "OCIHandleAlloc 2 env\n";
  for (const TCase& c : {
           TCase{"8.0.4 is never threaded", FAKE_OCI_804, true, false, true, true,
                 "OCIInitialize 2\nOCIEnvInit 0\n" + errorHandle + "opinit 0\n"},
           TCase{"8.0.5", FAKE_OCI_805, true, false, false, false,
                 "OCIInitialize 3\nOCIEnvInit 0\n" + errorHandle + "opinit 0\n"},
           TCase{"8.2 without 8.1 calls", FAKE_OCI_820, true, false, true, true,
                 "OCIInitialize 23\nOCIEnvInit 8\n" + errorHandle + "opinit 0\n"},
           TCase{"8.2 with a mutex", FAKE_OCI_820, true, true, false, false,
                 "OCIInitialize 3\nOCIEnvInit 0\n" + errorHandle + "opinit 0\n"},
           TCase{"8.1.7", FAKE_OCI_817, true, false, false, false,
                 "OCIEnvCreate 11\n" + errorHandle + "opinit 0\n"},
           TCase{"8.1.7 with a mutex", FAKE_OCI_817, true, true, false, false,
                 "OCIEnvCreate 3\n" + errorHandle + "opinit 0\n"},
           TCase{"8.1.7 shared with events", FAKE_OCI_817, true, false, true, true,
                 "OCIEnvCreate 31\n" + errorHandle + "opinit 0\n"},
           TCase{"8.1.7 unthreaded", FAKE_OCI_817, false, false, false, false,
                 "OCIEnvCreate 2\n" + errorHandle},
           TCase{"7.3", FAKE_OCI_734, true, false, false, false, "opinit 0\n"},
           TCase{"9.0.1 has no OCI 7 calls", FAKE_OCI_901, true, false, false, false,
                 "OCIEnvCreate 11\n" + errorHandle},
           TCase{"19.3 shared with events", FAKE_OCI_ANSWERING, true, false, true, true,
                 "OCIEnvCreate 31\n" + errorHandle},
       }) {
    SCOPED_TRACE(c.Name);
    UnloadClient();
    OCIDLL = c.Library;
    OCIThreaded = c.Threaded;
    OCIEnvMutex = c.EnvMutex;
    OCIShared = c.Shared;
    OCIEvents = c.Events;
    InitOCI();
    EXPECT_TRUE(OCIInited);
    EXPECT_EQ(FakeCalls(), c.Calls);
    // The OCI 7 side counts as threaded only when threading is asked for and the client offers the
    // OCI73 style.
    EXPECT_EQ(IsOCI7Threaded(), c.Threaded && HasCallStyle(PossibleOCICallStyles, OCI73));
    // Reset so that one case's OCI 7 threading does not carry into the next.
    OCI7Threaded = false;
  }
}

TEST_F(InitOCITest, ClientsFromNineOnAreAskedForUtf8UnlessNlsLangNamesACharset) {
  struct TCase {
    const char* Library;
    const char* NlsLang; // nullptr: not set
    std::string Seen;
  };
  // For clients from 9 on, AL32UTF8 is added after the dot when NLS_LANG is unset, has no dot, or
  // ends in one; a named charset is kept. Older clients see NLS_LANG exactly as it is set.
  for (const TCase& c : {
           TCase{FAKE_OCI_ANSWERING, nullptr, ".AL32UTF8"},
           TCase{FAKE_OCI_901, "BRAZILIAN PORTUGUESE_BRAZIL", "BRAZILIAN PORTUGUESE_BRAZIL.AL32UTF8"},
           TCase{FAKE_OCI_901, "AMERICAN_AMERICA.", "AMERICAN_AMERICA.AL32UTF8"},
           TCase{FAKE_OCI_ANSWERING, "BRAZILIAN PORTUGUESE_BRAZIL.WE8ISO8859P1",
                 "BRAZILIAN PORTUGUESE_BRAZIL.WE8ISO8859P1"},
           // Older clients do not know AL32UTF8.
           TCase{FAKE_OCI_817, nullptr, "<unset>"},
           TCase{FAKE_OCI_805, "_BRAZIL", "_BRAZIL"},
       }) {
    SCOPED_TRACE(std::string(c.Library) + " " + (c.NlsLang ? c.NlsLang : "unset"));
    UnloadClient();
    // NLS_LANG is set or cleared for every case, so no value is left over from an earlier case.
    c.NlsLang ? ::setenv("NLS_LANG", c.NlsLang, 1) : ::unsetenv("NLS_LANG");
    OCIDLL = c.Library;
    InitOCI();
    EXPECT_EQ(FakeControl<FakeClientNlsLang_t>("FakeClientNlsLang")(), c.Seen);
  }
}

TEST_F(InitOCITest, RefusalOfTheClientNamesItsStatusAndCanBeRetried) {
  struct TCase {
    const char* Library;
    const char* Entry;
    int Status;
  };
  for (const TCase& c : {TCase{FAKE_OCI_817, "OCIEnvCreate", -1}, TCase{FAKE_OCI_805, "OCIInitialize", -2},
                         TCase{FAKE_OCI_805, "OCIEnvInit", -1}, TCase{FAKE_OCI_817, "OCIHandleAlloc", 1}}) {
    SCOPED_TRACE(c.Entry);
    UnloadClient();
    OCIDLL = c.Library;
    // The client is loaded first, so the failure is armed in the same library that InitOCI then
    // uses.
    LoadOCI();
    FakeControl<FakeClientFail_t>("FakeClientFail")(c.Entry, c.Status);
    // The message carries the status that the failing entry returned, and OCIInited stays false.
    EXPECT_EQ(PlainMessageOf([] { InitOCI(); }), "Can't initialize OCI. Error " + std::to_string(c.Status));
    EXPECT_FALSE(OCIInited);

    FakeReset();
    // After the fake is reset, the same process initialises, so a refusal leaves nothing behind
    // that blocks the retry.
    InitOCI();
    EXPECT_TRUE(OCIInited);
  }
}

TEST_F(InitOCITest, EnvironmentWithoutErrorHandleIsFreedBeforeTheRetry) {
  struct TCase {
    const char* Library;
    std::string Create;
  };
  for (const TCase& c :
       {TCase{FAKE_OCI_817, "OCIEnvCreate 11\n"}, TCase{FAKE_OCI_805, "OCIInitialize 3\nOCIEnvInit 0\n"}}) {
    SCOPED_TRACE(c.Library);
    UnloadClient();
    OCIDLL = c.Library;
    LoadOCI();
    // Only the error handle is refused, after the environment has been created.
    FakeControl<FakeClientFail_t>("FakeClientFail")("OCIHandleAlloc", -1);
    EXPECT_EQ(PlainMessageOf([] { InitOCI(); }), "Can't initialize OCI. Error -1");
    // The environment that was already created is freed, so no half-made environment is kept.
    EXPECT_EQ(hOCIEnv, nullptr);

    // The failure is lifted without a reset so that the log keeps the failed attempt for the
    // comparison below.
    FakeControl<FakeClientFail_t>("FakeClientFail")("OCIHandleAlloc", OCI_SUCCESS);
    InitOCI();
    EXPECT_TRUE(OCIInited);
    const std::string attempt = c.Create + "OCIHandleAlloc 2 env\n";
    // Expected log: the first attempt, the environment freed with OCIHandleFree 1, then a whole
    // second attempt.
    EXPECT_EQ(FakeCalls(), attempt + "OCIHandleFree 1\n" + attempt + "opinit 0\n");
  }
}

// Eight threads call InitOCI at once, yet only one environment and one error handle are created;
// the losing threads allocate nothing.
TEST_F(InitOCITest, ThreadsRacingToInitialiseCreateOneEnvironment) {
  OCIDLL = FAKE_OCI_817;
  LoadOCI();
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([] { InitOCI(); });
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(FakeCalls(), "OCIEnvCreate 11\nOCIHandleAlloc 2 env\nopinit 0\nOCIHandleFree 2\n")
      << "the winner's error handle goes when it ends";
}

TEST_F(InitOCITest, FreeReleasesTheErrorHandleBeforeTheEnvironment) {
  OCIDLL = FAKE_OCI_817;
  InitOCI();
  FakeReset();
  FreeOCI();
  // The error handle (type 2) is freed before the environment (type 1).
  EXPECT_EQ(FakeCalls(), "OCIHandleFree 2\nOCIHandleFree 1\n");
  EXPECT_FALSE(OCIInited);
  EXPECT_EQ(hOCIEnv, nullptr);
  EXPECT_EQ(hOCIError(), nullptr);

  FakeReset();
  FreeOCI();
  // A second FreeOCI after the first makes no client calls.
  EXPECT_EQ(FakeCalls(), "");
}

// Runs actions on one thread of its own that lives until the object goes.
class TLiveThread {
public:
  // The thread starts serving as soon as the object is built.
  TLiveThread() : FThread([this] { Serve(); }) {}
  ~TLiveThread() {
    // An empty action makes Serve return, and join then waits for the thread to end.
    Run(nullptr);
    FThread.join();
  }
  // Runs the action there and waits for it; nullptr ends the thread.
  void Run(std::function<void()> action) {
    std::unique_lock<std::mutex> lock(FLock);
    FAction = std::move(action);
    FPending = true;
    FChanged.notify_all();
    // Waits until Serve clears FPending, so the action has finished when Run returns.
    FChanged.wait(lock, [this] { return !FPending; });
  }

private:
  void Serve() {
    for (;;) {
      std::unique_lock<std::mutex> lock(FLock);
      FChanged.wait(lock, [this] { return FPending; });
      // The end is decided before running, since an empty action is the signal to stop.
      const bool last = !FAction;
      // The action runs while FLock is held, so Run stays blocked until it is done.
      if (FAction) FAction();
      FPending = false;
      FChanged.notify_all();
      if (last) return;
    }
  }

  std::mutex FLock;
  std::condition_variable FChanged;
  std::function<void()> FAction;
  bool FPending = false;
  // Declared last so that the lock, condition and flags are built before the thread starts and
  // reads them.
  std::thread FThread;
};

TEST_F(InitOCITest, EachThreadHasAnErrorHandleOfTheCurrentEnvironment) {
  OCIDLL = FAKE_OCI_817;
  InitOCI();
  FakeReset();
  OCIError* mainHandle = hOCIError();
  EXPECT_NE(mainHandle, nullptr);
  // The initialising thread's handle was made along with the environment, so asking for it
  // allocates nothing.
  EXPECT_EQ(FakeCalls(), "") << "the initialising thread's came with the environment";

  TLiveThread live;
  live.Run([] {
    hOCIError();
    hOCIError();
  });
  // Two requests on the live thread lead to a single allocation.
  EXPECT_EQ(FakeCalls(), "OCIHandleAlloc 2 env\n") << "once per thread";
  FakeReset();
  std::thread([] { hOCIError(); }).join();
  // A thread that ends frees the handle it was given.
  EXPECT_EQ(FakeCalls(), "OCIHandleAlloc 2 env\nOCIHandleFree 2\n") << "freed as its thread ends";

  FakeReset();
  FreeOCI();
  // FreeOCI frees the live thread's handle and the main thread's before the environment.
  EXPECT_EQ(FakeCalls(), "OCIHandleFree 2\nOCIHandleFree 2\nOCIHandleFree 1\n")
      << "the live threads' handles go before the environment";
  OCIError* withoutEnvironment = mainHandle;
  live.Run([&] { withoutEnvironment = hOCIError(); });
  // After FreeOCI the live thread gets null instead of its old handle.
  EXPECT_EQ(withoutEnvironment, nullptr);

  InitOCI();
  FakeReset();
  live.Run([] { hOCIError(); });
  // The same live thread is given a fresh handle allocated in the new environment.
  EXPECT_EQ(FakeCalls(), "OCIHandleAlloc 2 env\n") << "a fresh one of the new environment";
}

TEST_F(InitOCITest, ErrorHandleTheClientRefusesRaises) {
  OCIDLL = FAKE_OCI_817;
  InitOCI();
  // The refusal is armed after InitOCI, so it hits only the new thread's handle, and hOCIError
  // throws there.
  FakeControl<FakeClientFail_t>("FakeClientFail")("OCIHandleAlloc", OCI_ERROR);
  std::string message;
  std::thread([&] { message = PlainMessageOf([] { hOCIError(); }); }).join();
  EXPECT_EQ(message, "Can't initialize OCI. Error -1");
}

} // namespace
