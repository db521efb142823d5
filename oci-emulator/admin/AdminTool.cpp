// oci-admin: creates emulator databases and their accounts.
//
//   oci-admin create <dbfile> <script.sql>
//   oci-admin adduser <dbfile> <user> <password>
//
// Errors are printed as the server words them ("ORA-00942: ...") and end the
// tool with status 1; a wrong command line ends it with status 2.

#include "oci-emulator/admin/Admin.h"
#include "oci-emulator/server/Errors.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

int Usage() {
  std::fputs("usage: oci-admin create <dbfile> <script.sql>\n"
             "       oci-admin adduser <dbfile> <user> <password>\n",
             stderr);
  return 2;
}

std::string ReadScript(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw EOciError(OraInvalidSql, "invalid SQL statement: cannot read " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

} // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  try {
    if (command == "create" && argc == 4) {
      CreateDatabase(argv[2], ReadScript(argv[3]));
      return 0;
    }
    if (command == "adduser" && argc == 5) {
      AddAccount(argv[2], argv[3], argv[4]);
      return 0;
    }
    return Usage();
  } catch (const EOciError& error) {
    std::fprintf(stderr, "%s\n", error.Text().c_str());
    return 1;
  }
}
