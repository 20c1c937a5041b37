/*
 * Setup that does nothing, for test programs that need none.
 */
#include "common/testing/TestApplicationSetUp.h"

void PrepareTestApplication() { }
