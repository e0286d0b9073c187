#pragma once
// The keep-awake pulse of the desktop: tells the session's screen saver that the user is active,
// over the D-Bus session bus. Without a session bus it does nothing. Safe to call from the
// keep-awake thread.

class CScreenSaverKeepAwake {
public:
    // True when the session announces a bus to be told.
    static bool IsAvailable();
    // One pulse: the system and the display are in use.
    static void Pulse();
};
