#pragma once

// The flow operations the play scene's windows call on their application object. The windows sit
// below the application in the layers, so they reach it through this interface, which the play
// scene's application implements.
class IGameFlow {
public:
    virtual ~IGameFlow() = default;
    // Leaves the play scene for the home scene.
    virtual void ToHome() = 0;
    // Builds the current chapter again.
    virtual void Restart() = 0;
    // Moves on to the next chapter, or opens the end-of-game window after the last one.
    virtual void NextCh() = 0;
    // Records the selected chapter as passed with 0 stars and moves on once the server answered.
    virtual void Skip() = 0;
};
