// Two small text services of the dialogs and reports: the date-time stamp
// they print, and the name of a new empty temporary file in the program's
// private temporary folder.
#pragma once

#include <QString>

// "dd-Mmm-yyyy  hh:mm:ss" of the local time now: the day with a blank
// before a single digit, English month abbreviations whatever the locale;
// 21 characters.
QString GetDateTimeStamp();
// The same for a given time (seconds since the epoch).
QString DateTimeStampOf(long long seconds);

// Makes a new empty file whose name starts with the prefix in a folder
// that only this user can enter (made once per run, removed when the
// program ends) and returns its path; empty when it cannot be made. The
// caller deletes the file. Characters of the prefix that could leave the
// folder ("/") are dropped.
QString MakeTempFileName(const char *prefix);
// The private folder itself (empty when it cannot be made).
QString PrivateTempFolder();
// A folder of this user's own that outlives the run (the program's data
// folder, entered only by its owner), for files a user may need after the
// program has gone, such as the emergency copy of an untitled model; the
// private temporary folder when it cannot be made.
QString PrivateDataFolder();
