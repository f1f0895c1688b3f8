// What the start program `zebrant` tells the programs of a session. It runs
// the launch cycle in a session of its own and passes its settings down
// through the environment; under a plain `zebcmd L.BAT` none is set and
// every program keeps the DOS way.
#pragma once
#include <string>

// The environment variables that carry them.
constexpr const char* kSessionDirVar = "ZEB_SESSION_DIR";  // the session's private directory
constexpr const char* kSessionLockedVar = "ZEB_LOCKED";    // "1": the session is locked down
constexpr const char* kSessionIdleVar = "ZEB_IDLE";        // idle limit in seconds; unset or 0: none
constexpr const char* kSessionLogVar = "ZEB_LOG";          // "syslog" or a file path; unset: no log

// The session's private directory; empty outside a session.
std::string SessionDir();
// The DOS path (from C:\) under which the programs' DOS view reaches a host
// file or directory; false when the view cannot name it (a hidden name on
// the way, or a name whose alias leads elsewhere).
bool DosPathOfHost(const std::string& host_path, std::string& dos_path);

// The launch batch file of a session: the DOS path of the batch file that
// the interpreter runs when that is the session's own copy (a file in the
// session directory); empty outside a session or when the interpreter runs
// another file. The launcher rewrites this file instead of the home's.
std::string SessionBatchFile();

// Lock-down: the main menu cannot be left, a program's Ctrl+C goes back to
// the menu, shell escapes meet a refused command.
bool SessionLocked();
// The idle limit in seconds; 0 when there is none.
int SessionIdleSeconds();

// The line shown when an idle limit ends the session.
constexpr const char* kIdleLogoutText = "Session ended: no input for too long.";

// Idle logout, armed by a program whose waits count (the launcher's menus):
// from then on a wait for input that sees no key and no mouse report for
// SessionIdleSeconds() restores the terminal, writes kIdleLogoutText on a
// line of its own and ends the program with kExitEndBatch, so that the
// batch and the session end. Does nothing outside a session with a limit.
void ArmIdleLogout();
bool IdleLogoutArmed();

// The launcher's pick, for the session's audit log: the topic chosen, kept
// in the session directory until the interpreter has run the command and
// logged it. Does nothing outside a session.
void SessionNotePick(const std::string& topic);
// The interpreter's side: the topic noted since the last call (and removes
// the note); empty when there is none.
std::string SessionTakePick();
