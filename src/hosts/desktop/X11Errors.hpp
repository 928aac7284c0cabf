#pragma once

namespace quorevan::desktop {

// SDL wakes its event loop by sending its window an event over a second X connection; when
// the window closes meanwhile, the X server answers that event with an error, which Xlib
// would treat as fatal (exit status 1) while SDL shuts down. Call before SDL_Init: the error
// handler installed here lets that one error pass and hands every other to Xlib's own.
// Without X11 it does nothing.
void letSdlWakeupErrorsPass();

// Called when the connection to the display is lost, just before Xlib ends the program: what
// must not be lost (the end of a recording) is written there. Null for nothing.
void whenDisplayLost(void (*last)());

}  // namespace quorevan::desktop
