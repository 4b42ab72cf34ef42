// The party the invitation is for. Everything here is invented; the posters
// and the shows' text cards read it from this one place, and the release
// texts (release/) are checked against it.
#pragma once

namespace Party {
constexpr const char* name = "QUARVEL 08";
constexpr const char* nameShort = "QUARVEL08";
constexpr const char* dates = "22 - 24 AUGUST 2008";
constexpr const char* place = "HALL OF TIDES, VELLMARK HARBOUR";
constexpr const char* web = "WWW.QUARVEL.EXAMPLE";
constexpr const char* mail = "INFO@QUARVEL.EXAMPLE";
constexpr const char* motto = "THREE DAYS OF DEMOS, MUSIC AND PIXELS";
// What the invitation needs to run, as the release texts state it.
constexpr const char* needsWindows = "64-BIT WINDOWS 8 OR LATER";
constexpr const char* needsLinux = "X86-64 LINUX";
constexpr const char* needsOpenGl = "OPENGL 1.3";
// Booking is optional: book online by the date, or just come and pay.
constexpr const char* booking = "BOOK ONLINE BY 1 AUGUST";
constexpr const char* door = "OR PAY AT THE DOOR";
// Competition entries.
constexpr const char* entriesClose = "ENTRIES CLOSE SAT. 18:00";
constexpr const char* remoteEntries = "REMOTE ENTRIES WELCOME";
}  // namespace Party
