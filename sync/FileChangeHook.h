#pragma once

// Every change the sync program makes to an account folder passes here just before it is made: a
// file written, renamed, moved or deleted, a folder made or removed, the note of an object's file
// moves written or removed, and the commit of an object's rows whose files changed. A build with
// test hooks (NUO_TEST_HOOKS) ends the process outright, as a kill would, before the change
// numbered by the environment's NUOVAULT_KILL_AT_FILE_CHANGE (counted from 1), so that tests can
// stop a run at each of its changes in turn. Without that variable, or in any other build, it does
// nothing.
void BeforeFileChange();
