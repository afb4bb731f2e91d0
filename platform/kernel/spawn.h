// Starting another program and waiting for it: the program's file and one
// argument, passed as one word whatever blanks or quotes it holds (no
// shell reads the command).
#pragma once

// The program's exit code, or -1 when it could not be started or did not
// end normally.
int KrnRunProgramAndWait(const char* program, const char* argument);
