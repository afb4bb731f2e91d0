// What the program keeps for the next start when it cannot ask: the scene
// not saved when the session ended (SIGTERM, SIGHUP) kept in a recovery
// file of the configuration folder, offered once at the next start; and the
// start's other reports of what an earlier run left behind (a damaged
// registry file kept aside, the temps of a save that was killed).
#pragma once

#include <string>

class CWinApp;

// The recovery file of the configuration folder.
std::string AppRecoveryFile();
// Writes the current scene, when it has changes not saved, into the
// recovery file (its own name noted beside it) and takes it as saved.  True
// when a scene was kept.
bool AppKeepUnsavedScene();
// Once the frame stands at the start: the session's end watched for (its
// signals), with the unsaved scene kept when it comes.
void AppConnectEndSession();
// Then, unless the start only checks its connections: says once that the
// registry file was found damaged, removes the temps of a
// killed save beside the recent scenes, and offers the scene kept by the
// last session's end (once: the file is set aside whatever the answer).
void AppAfterStart(CWinApp* app);
