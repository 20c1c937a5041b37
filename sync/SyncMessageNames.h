#pragma once

#include <QStringView>

// The messages the sync program broadcasts to the windows registered for an account; the
// explorer knows them by the same names.

// (0, 0) after the account folder is known, before the database is opened.
inline constexpr QStringView kSyncBeginMessage = u"NuoPadSyncBegin";
// (percent, 100) at each phase change and each item step.
inline constexpr QStringView kSyncProgressMessage = u"NuoPadSyncProgress";
// (0, 0) at the end of every run that contacted the servers, and to the "Explorer" window at exit.
inline constexpr QStringView kSyncEndMessage = u"NuoPadSyncEnd";
