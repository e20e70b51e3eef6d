#pragma once

// Registers the play scene's window manager and windows with the component registry, so that
// their templates can name them.
void RegisterWindowComponents();
