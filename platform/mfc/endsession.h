// The end of a session.  SIGTERM (the desktop or the system ending the
// session, a service manager stopping the program) and SIGHUP (its terminal
// gone) are this platform's end-session messages: the program ends as when
// the user closes it, its settings written, but nobody is there to answer a
// question, so what the user has not saved is kept by a keeper the program
// sets rather than asked about.
#pragma once

class CWinApp;

// Installs the signal handlers (once; a later call makes a new session
// end possible again).  A signal posts WM_ENDSESSION as a
// message of the thread; the application's loop takes it to AfxEndSession.
void AfxWatchEndSession();
// The program's part of the session's end, which the start-up fills.
struct EndSessionHooks {
  // Keeps the unsaved work somewhere for the next start.  Unset: nothing
  // is kept.
  void (*keepUnsavedWork)();
};
extern EndSessionHooks gEndSessionHooks;
// Ends the session: the unsaved work is kept, every document is then taken as saved,
// the main window is sent WM_QUERYENDSESSION (its answer cannot stop a
// session that is ending) and closed as the user closes it, so the loop
// ends and the application's exit writes the settings.
void AfxEndSession(CWinApp* app);
// Whether a session end has been asked for (by a signal or AfxEndSession).
bool AfxSessionEnding();
