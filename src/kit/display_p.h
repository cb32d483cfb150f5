#pragma once
// Internal to the toolkit: not part of its API.

// Whether the program has a display to show its windows on, decided before the application
// object exists: a program started without one (a terminal over ssh, a service, CI) runs on the
// offscreen platform, where nothing is seen and no window waits for a person, rather than have
// the windowing system refuse to start.
namespace tp {

// A display is named (DISPLAY or WAYLAND_DISPLAY), or a platform chosen by QT_QPA_PLATFORM.
bool DisplayNamed();

// Chooses the offscreen platform when no display is named and the program's arguments choose
// no platform of their own ("-platform NAME"). Call before the application object is made.
void OffscreenWithoutDisplay(int argc, char** argv);

}  // namespace tp
