// The program's own movie player: `kinra3d --play FILE` shows the movie in
// a movie window (platform/vfw/mciwnd.h) and plays it once; on a screen the
// window stays on the last frame until the user closes it.  It is
// the player the registry names for ".avi" when no other is there, and
// the one the scene's play verb starts.
#pragma once

#include <cstdint>
#include <string>

// The file type the program registers for ".avi" and its open command.
constexpr const char kPlayerFileType[] = "Kinra3D.Movie";

// Plays the movie once in a window of its own.  With `keepOpen` (the
// program on a screen) the window then stays on the last frame until it is
// closed; without, it closes at the movie's end.  0 when it played; 1 when
// the movie could not be opened (a line on stderr says so).
int AppRunPlayer(const char* path, bool keepOpen = false);

// The player window's title, as a desktop names a document's window: the
// movie's file name (without its folder), " - " and the program's name (the
// product line of the program's own texts), the name alone without it.
std::string AppPlayerTitle(const char* path);

// Starts `program` as the player of `movie`: "--play" and the name as one
// argument each, no shell between.  The child's process id (the caller
// reaps it), or 0 when it could not be started.
int AppStartPlayer(const char* program, const char* movie);

// The open command of the program's player for `program`:
// "<program>" --play "%1".
std::string AppPlayerCommand(const char* program);

// When the classes root names no open command for ".avi" (no file type,
// or a type without "shell\open\command"), ".avi" becomes kPlayerFileType
// with this program's player as its command.  1 when it registered, 0
// when a player was there (nothing changed) or the registry refused.  The
// classes root names the desktop's default player where the registry file
// has no ".avi" (platform/registry/sysanswers.h): while the desktop has
// one, a registration of this program's player an earlier start made is
// taken away, so the desktop's player is the registered one.
int32_t AppRegisterMoviePlayer();
