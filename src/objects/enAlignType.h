#pragma once

// Alignment of an image number on its component's origin.
enum enAlignType : int {
    EAT_Center = 0, // centred on the origin
    EAT_Left = 1,   // left-most digit on the origin, growing to the right
    EAT_Right = 2,  // right-most digit on the origin, growing to the left
};
