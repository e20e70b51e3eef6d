#pragma once

// Registers the board's pieces with the component registry and the motion components (Mover,
// Rotater, Animer) with the level object base.
void RegisterObjectComponents();
