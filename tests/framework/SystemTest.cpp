/*
 * Exercises the platform layer: environment variables, the computer name, millisecond tick
 * counters with a replaceable clock source, main-thread detection, and run-time loading of shared
 * libraries. It also checks how Windows-style file names are rewritten for this platform. The tick
 * test installs a fake clock with SetTickSource and must clear it with nullptr before it reads the
 * real clock.
 */
#include "framework/win/System.h"
#include "framework/win/DynLib.h"

#include <gtest/gtest.h>

#include <thread>

TEST(System, EnvironmentVariables) {
  EXPECT_TRUE(SetEnvironmentVariable("QV_SYSTEM_TEST", "C:\\ORANT\\bin;ação"));
  // A value holding backslashes, a semicolon and non-ASCII letters comes back byte for byte.
  EXPECT_EQ(GetEnvironmentVariable("QV_SYSTEM_TEST"), "C:\\ORANT\\bin;ação");
  EXPECT_TRUE(SetEnvironmentVariable("QV_SYSTEM_TEST", ""));
  // A variable set to empty and one never set both read back as "", so the getter cannot tell them
  // apart.
  EXPECT_EQ(GetEnvironmentVariable("QV_SYSTEM_TEST"), "");
  EXPECT_EQ(GetEnvironmentVariable("QV_SYSTEM_TEST_NEVER_SET"), "");
  // A name containing '=' or an empty name is refused, and the setter reports this with false.
  EXPECT_FALSE(SetEnvironmentVariable("A=B", "x"));
  EXPECT_FALSE(SetEnvironmentVariable("", "x"));
}

TEST(System, ComputerNameIsKnown) {
  EXPECT_FALSE(GetComputerName().empty());
}

TEST(System, TickCountKeepsTheLow32BitsOfTheClock) {
  // The fake clock reads 2^32 + 5 ms, so the 64-bit counter returns it whole and the 32-bit one
  // keeps only 5.
  SetTickSource([] { return (std::uint64_t{1} << 32) + 5; });
  EXPECT_EQ(GetTickCount64(), (std::uint64_t{1} << 32) + 5);
  EXPECT_EQ(GetTickCount(), 5u);
  // Elapsed time across the wrap, by unsigned subtraction.
  EXPECT_EQ(GetTickCount() - std::uint32_t{0xFFFFFFF0}, 21u);
  // The real-clock check below needs the fake source cleared; otherwise both reads would return
  // the same fixed value.
  SetTickSource(nullptr);

  const std::uint64_t before = GetTickCount64();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Sleeping 20 ms must advance the real counter by at least 20.
  EXPECT_GE(GetTickCount64() - before, 20u);
}

TEST(System, OnlyTheStartupThreadIsTheMainThread) {
  // The test body runs on the thread that started the process, which is the one MainThreadId
  // reports.
  EXPECT_TRUE(IsMainThread());
  EXPECT_EQ(GetCurrentThreadId(), MainThreadId());
  bool workerIsMain = true;
  std::thread::id workerId;
  std::thread worker([&] {
    workerIsMain = IsMainThread();
    workerId = GetCurrentThreadId();
  });
  // Joining before the checks makes the worker's writes to both captured variables visible here.
  worker.join();
  EXPECT_FALSE(workerIsMain);
  EXPECT_NE(workerId, MainThreadId());
}

TEST(DynLib, LoadsALibraryAndFindsItsExports) {
  HMODULE module = LoadLibrary(VERSIONED_LIB);
  ASSERT_NE(module, nullptr) << LibraryLoadError();
  auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "VersionedLibAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  // Looking up a name the library does not export gives nullptr.
  EXPECT_EQ(GetProcAddress(module, "OCIEnvCreate"), nullptr);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(DynLib, AFailedLoadTellsWhy) {
  EXPECT_EQ(LoadLibrary("/nonexistent/oci.so"), nullptr);
  // After a failed load, the error text includes the path that was tried.
  EXPECT_NE(LibraryLoadError().find("/nonexistent/oci.so"), std::string::npos) << LibraryLoadError();
  // A null module is answered with nullptr and false instead of a crash.
  EXPECT_EQ(GetProcAddress(nullptr, "x"), nullptr);
  EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(DynLib, WindowsNamesMapToThisPlatform) {
  const struct {
    const char* windows;
    const char* here;
  } cases[] = {
      {"oci.dll", "oci.so"},
      {"OCI.DLL", "OCI.so"},
      {"ora*.dll", "ora*.so"},
      {"ociw32.dll", "ociw32.so"},
      {"\\BIN\\", "/bin/"},
      {"\\bin", "/bin"},
      {"/opt/oracle\\BIN\\oci.dll", "/opt/oracle/bin/oci.so"},
      {"/opt/oracle/Bin/ora805.dll", "/opt/oracle/Bin/ora805.so"},
      {"\\BINARIES\\x.dll.txt", "/BINARIES/x.dll.txt"},
      {"tnsnames.ora", "tnsnames.ora"},
      {"", ""},
  };
  // The rules shown: a final ".dll" in any case becomes ".so", and each backslash becomes '/'. A
  // whole BIN segment between backslashes becomes lowercase "bin". "Bin" between forward slashes,
  // BINARIES, and ".dll" not at the end all stay as they are.
  for (const auto& c : cases)
    EXPECT_EQ(PlatformFileName(c.windows), c.here) << c.windows;
}
