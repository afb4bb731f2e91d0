/*
 * Routes command 53350 to the empty handler of the fixture's frame.
 */
#include "tests/suite/ui/customize/custfixture.h"

BEGIN_MESSAGE_MAP(CommandFrame, WHalvoSDIFrameWnd)
  ON_COMMAND(53350, OnFrameCommand)
END_MESSAGE_MAP()
