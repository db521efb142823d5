#pragma once
// Where the program finds its database: the settings kept in the registry
// stand-in under HKEY_LOCAL_MACHINE "SOFTWARE\Talmora\Quadrivio", as string
// values
//   "Alias"     the database alias the data module's session loads with
//   "Host"      the production database host, which the login's session and
//               every later reconnect of the data module's session use
//   "Password"  the password of the program's database account
// A value that is missing or empty takes its default. The password is never
// shown, logged or traced.

#include <string>

// The database account every session of the program logs on with.
inline constexpr const char* AccountName = "producao";

inline constexpr const char* AppSettingsKey = "SOFTWARE\\Talmora\\Quadrivio";

struct TAppSettings {
  std::string Alias = "QUADRIVIO";
  std::string Host = "talmora-db";
  std::string Password = "tucanos48";
};

// Read afresh from the registry file at each call; a registry file that
// cannot be read raises.
TAppSettings ReadAppSettings();
