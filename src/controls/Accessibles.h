#pragma once

// The accessible interfaces of the window's own making, installed once for the
// whole program before the first control is asked for its interface:
// - a button's press and toggle actions click it, so an assistive tool runs the
//   same handlers as a mouse click (Qt's own toggle action only flips the state);
// - a plain top-level widget has the window (frame) role, so its title is announced.
namespace Accessibles {

void install();

} // namespace Accessibles
