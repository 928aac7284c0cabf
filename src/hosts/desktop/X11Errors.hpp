#pragma once

namespace quorevan::desktop {

// Xlib reports its errors through process-wide handlers that end the program with exit(),
// whose clean-up frees what SDL's audio thread is still reading. Call before SDL_Init; the
// handlers installed here never let that happen:
// - SDL wakes its event loop by sending its window an event over a second X connection; when
//   the window closes meanwhile, the X server answers with an error that is let pass.
// - An error about a window or drawable (the window was destroyed from outside) marks the
//   window gone (windowGone()); the host then ends the run as if it had been closed.
// - Any other error, or a lost connection (the X server died), calls `stopSound` and ends
//   the program at once with one line and status 1.
// Without X11 it does nothing.
void watchX11Errors(void (*stopSound)(void* context), void* context);

// Whether an X error said the window no longer exists.
bool windowGone();

// Also called, after `stopSound`, when the program ends at once from inside Xlib: what must
// not be lost (the end of a recording) is written there. Null for nothing.
void whenDisplayLost(void (*last)());

// Called when the connection to the display is lost, just before Xlib ends the program: what
// must not be lost (the end of a recording) is written there. Null for nothing.
void whenDisplayLost(void (*last)());

}  // namespace quorevan::desktop
