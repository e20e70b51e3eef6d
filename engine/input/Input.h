#pragma once
#include <string>

#include "engine/core/Math.h"
#include "engine/input/KeyCode.h"

namespace engine {

// What the player's pointer and keys do this frame, as the game reads it.
//
// Pointer: button 0 is the primary pointer, the left mouse button or the first finger; buttons 1
// and 2 are the right and middle mouse buttons. Down/Up are true only in the frame in which the
// press/release arrived (both in one frame for a very quick tap); the held state is what remains
// at the end of the frame's input.
//
// Positions are screen pixels of the 1080 × 1920 portrait reference screen with the origin at
// the TOP-LEFT corner and y growing downwards, as in input scripts; screen-to-world conversions
// (the camera's) take this convention. Code written against a bottom-left origin (y up) uses
// mousePositionBottomLeft(). Points outside the letterboxed screen fall
// outside 0–1080 / 0–1920 and are kept as they are.
//
// The state is fed by the InputSystem (SDL events and scripted input) at the start of each frame.
class Input {
public:
    static constexpr float kReferenceWidth = 1080.0f;  // pixels
    static constexpr float kReferenceHeight = 1920.0f; // pixels

    // False for buttons other than 0, 1, 2.
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static bool GetMouseButton(int button);
    // Last known pointer position (z = 0), top-left origin; (0, 0) before any pointer event.
    static Vec3 mousePosition();
    // The same point with the origin at the bottom-left and y up: (x, 1920 − y).
    static Vec3 mousePositionBottomLeft();

    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool GetKey(KeyCode key);
    // The text typed this frame (UTF-8), empty when none.
    static const std::string& inputString();

    // ---- feeding (InputSystem, tests) ----
    // Ends the previous frame's Down/Up flags.
    static void BeginFrame();
    // A press while the button is held and a release while it is up only move the pointer.
    static void PressPointer(int button, Vec2 position);
    static void ReleasePointer(int button, Vec2 position);
    static void MovePointer(Vec2 position);
    static void PressKey(KeyCode key);
    static void ReleaseKey(KeyCode key);
    static void TypeText(const std::string& text);
    // Everything up, pointer at (0, 0).
    static void Reset();
};

} // namespace engine
