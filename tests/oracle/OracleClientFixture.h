#pragma once
// A clean slate for the loader tests: a registry file of the test's own
// (QUADRIVIO_REGISTRY), temporary Oracle homes holding copies of the fake
// client (fakeclient/FakeClient.h) under the names the loader looks for, and
// the process-wide client state, PATH and NLS_LANG back at their start before
// and after each test.

#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraError.h"
#include "framework/base/Exceptions.h"
#include "framework/win/System.h"
#include "tests/oracle/fakeclient/FakeClient.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>

class OracleClientTest : public ::testing::Test {
protected:
  using TLibraries = std::initializer_list<std::pair<const char*, const char*>>;

  void SetUp() override {
    char pattern[] = "/tmp/qv-oracall-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    FFolder = pattern;
    FSavedRegistry = SavedVariable("QUADRIVIO_REGISTRY");
    FSavedPath = SavedVariable("PATH");
    FSavedNlsLang = SavedVariable("NLS_LANG");
    ::setenv("QUADRIVIO_REGISTRY", (FFolder / "registry.reg").c_str(), 1);
    ResetClient();
  }

  void TearDown() override {
    ResetClient();
    RestoreVariable("QUADRIVIO_REGISTRY", FSavedRegistry);
    RestoreVariable("PATH", FSavedPath);
    RestoreVariable("NLS_LANG", FSavedNlsLang);
    std::filesystem::remove_all(FFolder);
  }

  // The registry's HKEY_LOCAL_MACHINE content, in the export format without
  // its first line; key names below the root.
  void WriteRegistry(const std::string& body) {
    std::ofstream(FFolder / "registry.reg") << "REGEDIT4\n\n" << body;
  }

  // A folder <name>/<bin> (<name> itself for an empty bin) holding copies of
  // fake clients, each under the name given; returns the home (<name>).
  std::string MakeHome(const std::string& name, TLibraries libraries, const std::string& bin = "bin") {
    const auto folder = bin.empty() ? FFolder / name : FFolder / name / bin;
    std::filesystem::create_directories(folder);
    for (const auto& [library, fileName] : libraries)
      std::filesystem::copy_file(library, folder / fileName);
    return (FFolder / name).string();
  }

  // A registry with the key SOFTWARE\ORACLE whose ORACLE_HOME is the home.
  void UseOracleHome(const std::string& home) {
    WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\ORACLE]\n\"ORACLE_HOME\"=\"" + home + "\"\n");
  }

  // The loaded fake's control functions.
  template <typename F> F* FakeControl(const char* name) {
    void* address = GetProcAddress(OCILibHandle, name);
    if (!address) ADD_FAILURE() << "no fake client loaded";
    return reinterpret_cast<F*>(address);
  }
  // UnloadOCI for the tests: a fake client may stay mapped after its unload
  // (the sanitizers keep libraries loaded); its record of calls is then
  // cleared, so that the next load starts afresh as it would after a real
  // unload.
  static void UnloadClient() {
    const std::string library = OCIDLL;
    UnloadOCI();
    if (library.empty()) return;
    void* stillLoaded = ::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!stillLoaded) return;
    if (auto* reset = reinterpret_cast<FakeClientReset_t*>(::dlsym(stillLoaded, "FakeClientReset"))) reset();
    ::dlclose(stillLoaded);
  }

  std::string FakeCalls() { return FakeControl<FakeClientCalls_t>("FakeClientCalls")(); }
  void FakeReset() { FakeControl<FakeClientReset_t>("FakeClientReset")(); }

  // The message of a plain exception the action raises; "EOraError ..." for an
  // Oracle error, which these failures must never be.
  template <typename Action> static std::string PlainMessageOf(Action action) {
    try {
      action();
    } catch (const EOraError& e) {
      return "EOraError " + e.Message();
    } catch (const Exception& e) {
      return e.Message();
    }
    return "no exception";
  }

  // The message of the exception of class E the action raises; empty when it
  // raises none.
  template <typename E = Exception, typename Action> static std::string Raised(Action action) {
    try {
      action();
    } catch (const E& e) {
      return e.Message();
    }
    return {};
  }

  // The Oracle error number of what the action raises; 0 when it raises none.
  template <typename Action> static int ErrorNumberOf(Action action) {
    try {
      action();
    } catch (const EOraError& e) {
      return e.ErrorCode();
    }
    return 0;
  }

  std::filesystem::path FFolder;

private:
  struct TSavedVariable {
    bool Set = false;
    std::string Value;
  };

  static TSavedVariable SavedVariable(const char* name) {
    const char* value = std::getenv(name);
    return {value != nullptr, value ? value : ""};
  }
  static void RestoreVariable(const char* name, const TSavedVariable& saved) {
    saved.Set ? ::setenv(name, saved.Value.c_str(), 1) : ::unsetenv(name);
  }

  // The application's settings go back to their defaults along with the
  // detected state.
  static void ResetClient() {
    UnloadClient();
    OCIDLL.clear();
    HomeNumber = 0;
    OCICallStyle = 0;
    OCIObjectsEnabled = true;
    OCIThreaded = true;
    OCIEnvMutex = false;
    OCIShared = false;
    OCIEvents = false;
    OCI7Threaded = false;
    OCILite = false;
  }

  TSavedVariable FSavedRegistry;
  TSavedVariable FSavedPath;
  TSavedVariable FSavedNlsLang;
};
