/*
 * Reads the program's database settings from a read-only key under HKEY_LOCAL_MACHINE into a
 * TAppSettings that starts with its defaults.
 */
#include "app/AppSettings.h"

#include "framework/win/Registry.h"

namespace {

void ReadSetting(const TRegistry& registry, const char* name, std::string& value) {
  std::string stored = registry.ReadString(name);
  // An empty string read keeps the default already in value.
  if (!stored.empty()) value = std::move(stored);
}

} // namespace

TAppSettings ReadAppSettings() {
  TAppSettings settings;
  TRegistry registry;
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  // Without the key, every setting keeps its default.
  if (!registry.OpenKeyReadOnly(AppSettingsKey)) return settings;
  ReadSetting(registry, "Alias", settings.Alias);
  ReadSetting(registry, "Host", settings.Host);
  ReadSetting(registry, "Password", settings.Password);
  return settings;
}
