// The keyword table of the text metafile.
#include "players/bmfformat.h"

// Each entry sits at its record's BMF_TAG code, so order matters: index 16 is "@c", index 17 is
// "@C", differing only in case.
const char* const kBmfKeywords[kBmfTagCount] = {
    "@HalvoMF", "@FO", "@mp",  "@xF", "@uF", "@mbF",  "@xO", "@uO",  "@dt", "@ml", "@lj",
    "@lc",      "@wd", "@clp", "@r",  "@e",  "@c",    "@C",  "@l",   "@L",  "@m",  "@cl",
    "@p",       "@b1", "@b8",  "@b24", "@f", "@t",    "@tb", "@ch",  "@u",  "@U",  "@clpr",
    "@eoc",     "@fF", "@lyr", "@ps", "@tx", "@vF",   "@Ts", "@Te",
};
