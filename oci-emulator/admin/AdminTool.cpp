// oci-admin: creates emulator databases and their accounts.
//
//   oci-admin create <dbfile> <script.sql>
//   oci-admin adduser <dbfile> <user> <password>
//   oci-admin adderror <dbfile> <user> <unit> <type> <line> <position> <text>
//     (a compilation error of the user's unit, as USER_ERRORS shows it)
//
// Errors are printed as the server words them ("ORA-00942: ...") and end the
// tool with status 1; a wrong command line ends it with status 2.

#include "oci-emulator/admin/Admin.h"
#include "oci-emulator/server/Errors.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

int Usage() {
  std::fputs("usage: oci-admin create <dbfile> <script.sql>\n"
             "       oci-admin adduser <dbfile> <user> <password>\n"
             "       oci-admin adderror <dbfile> <user> <unit> <type> <line> <position> <text>\n",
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

// A whole decimal number from 1 up.
bool ReadCount(const char* text, long long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(text, &end, 10);
  return errno == 0 && end != text && *end == 0 && value >= 1;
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
    TCompileError error;
    if (command == "adderror" && argc == 9 && ReadCount(argv[6], error.Line) &&
        ReadCount(argv[7], error.Position)) {
      error.Name = argv[4];
      error.Type = argv[5];
      error.Text = argv[8];
      AddUserError(argv[2], argv[3], error);
      return 0;
    }
    return Usage();
  } catch (const EOciError& error) {
    std::fprintf(stderr, "%s\n", error.Text().c_str());
    return 1;
  }
}
