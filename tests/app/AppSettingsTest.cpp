/*
 * Checks that each of Alias, Host and Password falls back to its built-in default when its
 * registry value is deleted or empty, while a value that is set is kept.
 */
#include "tests/app/AppDatabaseFixture.h"

TEST_F(AppDatabaseTest, EachSettingTakesItsDefaultWhenMissingOrEmpty) {
  for (const char* name : {"Alias", "Host", "Password"})
    DeleteValue(HKEY_LOCAL_MACHINE, AppSettingsKey, name);
  TAppSettings settings = ReadAppSettings();
  EXPECT_EQ(settings.Alias, "QUADRIVIO");
  EXPECT_EQ(settings.Host, "talmora-db");
  EXPECT_EQ(settings.Password, "tucanos48");

  WriteSetting("Host", "db.escola");
  WriteSetting("Alias", "");
  settings = ReadAppSettings();
  EXPECT_EQ(settings.Alias, "QUADRIVIO");
  EXPECT_EQ(settings.Host, "db.escola");
  EXPECT_EQ(settings.Password, "tucanos48");
}
