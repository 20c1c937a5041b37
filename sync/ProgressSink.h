#pragma once

#include <QtGlobal>

// Receives the byte counts of a transfer: while a request body is written and while a reply is
// read. The sync program's reporter passes them on to the explorer.
class ProgressSink
{
public:
    virtual ~ProgressSink() = default;

    // done of total bytes; total is 0 when a reply does not say its length. A non-zero answer
    // while a request body is written cancels the upload; while a reply is read it is ignored.
    virtual int OnTransferProgress(quint32 done, quint32 total) = 0;
    // Asked while a request is under way, whether or not bytes move (about once a second, and
    // whenever they do): true stops it, so a server that trickles or hangs cannot hold a cancel.
    virtual bool IsTransferCanceled() { return false; }
    // Asked as the cancel is: true stops the request because its reply is no longer wanted. Nobody
    // asked the sync to stop, so nothing says it was canceled.
    virtual bool IsTransferDropped() { return false; }
};
