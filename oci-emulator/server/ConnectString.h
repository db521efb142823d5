#pragma once
// From the connect string a client passes at attach to the database file that
// serves it.
//
// A connect string is, in this order of trial:
//   - empty: nothing to resolve (ORA-12154);
//   - a connect descriptor "(DESCRIPTION = ...)" given in full;
//   - an alias of tnsnames.ora, looked up in $TNS_ADMIN/tnsnames.ora when
//     TNS_ADMIN is set, else in <home>/network/admin/tnsnames.ora, <home>
//     being the folder above the one holding this library (the layout of an
//     Oracle home: <home>/bin/oci.so);
//   - the path of a database file.
// A descriptor serves a file when its address reads
// "(PROTOCOL = FILE)(PATH = <file>)"; any other protocol cannot be reached
// (ORA-12560). A resolved file that does not exist is a database that is not
// up (ORA-01034); a string that is neither alias nor file is ORA-12154.

#include <string>

std::string ResolveConnectString(const std::string& connect);

// The value of key (say "PATH") in a connect descriptor, "" when absent.
// Keys compare without regard to case; blanks around the value are dropped.
std::string DescriptorValue(const std::string& descriptor, const std::string& key);

// The descriptor of alias in the text of a tnsnames.ora file, "" when absent.
std::string FindTnsAlias(const std::string& tnsnames, const std::string& alias);
