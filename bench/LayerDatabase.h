#pragma once
// The fetch table's database (FetchTable.h) for the benchmarks of the Oracle
// layer: made by oci-admin and filled through the client the layer loaded,
// the emulator of the build's Oracle home, so that the process holds that one
// client. The program defines EMULATOR_HOME and OCI_ADMIN.

#include "dataaccess/oracle/OraCall.h"

#include "bench/FetchTable.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace FetchTable {

inline void RunAdmin(const std::string& Arguments) {
  if (std::system((std::string(OCI_ADMIN) + " " + Arguments + " >/dev/null").c_str()) != 0)
    throw std::runtime_error("oci-admin " + Arguments + " failed");
}

// The emulator of the build's Oracle home, loaded as the layer loads its
// client.
inline const TOCIEntryPoints& LoadedClient() {
  setenv("QUADRIVIO_REGISTRY", EMULATOR_HOME "/registry.reg", 1);
  InitOCI();
  return OCIEntryPoints;
}

inline void CreateWithAdmin(const std::string& Path, const std::string& Folder) {
  const std::string Script = Folder + "/schema.sql";
  std::ofstream(Script) << Schema << "\n";
  RunAdmin("create " + Path + " " + Script);
  RunAdmin("adduser " + Path + " " + User + " " + Password);
}

inline const TDatabase<TOCIEntryPoints>& LayerDatabase() {
  static const TDatabase<TOCIEntryPoints> Instance(LoadedClient(), CreateWithAdmin);
  return Instance;
}

} // namespace FetchTable
