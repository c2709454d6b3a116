/* Settings of the card libraries: "Key = value" lines in the file
 * kCardSettingsFileName in each library's own folder. */
#ifndef CARD_SHARED_CARDSETTINGS_H
#define CARD_SHARED_CARDSETTINGS_H

#include <string>

extern const char kCardSettingsFileName[];

/* The folder (ending in "/") of the library file that holds address, from
 * dladdr; empty when it cannot be found. */
std::string LibraryFolder(const void* address);

/* The value of key in the settings file, or fallback when the file or the
 * key is missing. */
std::string ReadCardSetting(const std::string& settingsPath, const std::string& key, const std::string& fallback);

#endif
