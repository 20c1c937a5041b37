#pragma once

#include "database/Records.h"

#include <QString>

class IndexBase;

// What became of an event's reminder, kept in the META entry ("EventNotified", document GUID). It
// records an answer, not a showing: a reminder whose dialog was never answered (the explorer
// killed, the power cut) comes again. And it belongs to the event's time: "Completed" leaves "1"
// and the start it answered, so an event a sync brings back open, or with another start, reminds
// again. Cancel leaves "0". A plain "1", as earlier releases left on showing, answers nothing.

// True when a notification for the event should show nothing: its reminder was answered
// "Completed" for the start it has now, and it is completed still.
bool IsReminderAnswered(IndexBase& database, const DocumentRecord& document);

// The answer "Completed": completes the event, then marks its reminder answered. False when the
// event could not be completed; nothing is marked then, and the next notification asks again.
bool AnswerReminderCompleted(IndexBase& database, DocumentRecord& document);

// The answer "Cancel": the next notification shows the reminder again.
void AnswerReminderCancelled(IndexBase& database, const QString& documentGuid);
