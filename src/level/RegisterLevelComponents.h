#pragma once

// Registers the level model's components (Chapter, DownPanel, TouchObject, MoveObject,
// MoveCamera, EditingObj, EditingAnima) and the chapter record as a data asset.
void RegisterLevelComponents();
