#pragma once

class AccountDatabase;

// Settles the file changes that a run which ended early (killed, say) left in its note in the
// account folder (FileMovesNote.h), before this run changes anything. Whether the object's rows
// were committed is told by the rows themselves: a file that a row names is where it belongs.
// So, the last change first: a moved file that no row names goes back to where it was, which its
// row names; a file written where nothing was, or noted to be deleted, goes when no row names it;
// a temporary file of the writer goes; and then the folders made or emptied go when nothing is
// left in them. Each file put right is logged. Then the note goes. False when the rows cannot be
// read: the note stays, and the run must change nothing.
bool SettleUnfinishedFileMoves(AccountDatabase& database);
