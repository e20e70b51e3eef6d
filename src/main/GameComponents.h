#pragma once

// Registers every component and data asset the game's scenes, templates and chapters name:
// the engine's, the level model's, the pieces', the loading screen, the play scene's application
// object, the configuration tables and the built-in assets; installs the windows' services.
// Safe to call more than once.
void RegisterGameComponents();
