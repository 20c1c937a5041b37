#pragma once

// What a test program needs before its application object exists, beyond what every test program
// gets from TestMain.cpp (a fresh home, the offscreen platform). Each test program links one
// definition: the one its library's own test support gives (nuo_add_tests' SETUP), else one that
// does nothing.
void PrepareTestApplication();
