// The application's profile as the shell's dialogs keep their folders in it:
// the application object's profile file while one runs, else the system
// profile (win.ini of the configuration folder), so that helpers called
// without an application object still remember their values.
#pragma once

#include <string>

// The value of [section] key, or `fallback` when it is missing.
std::string AppProfileRead(const char* section, const char* key, const char* fallback);
// Writes [section] key = value; TRUE when written.
int AppProfileWrite(const char* section, const char* key, const char* value);
// The product folder (the configured "KINRA3D" folder); empty when none is
// configured.
std::string AppProductFolderText();
