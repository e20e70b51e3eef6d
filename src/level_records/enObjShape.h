#pragma once

// Shape variants; what a shape selects depends on the kind.
enum enObjShape : int {
    EOS_General = 0,
    EOS_1 = 1,
    EOS_2 = 2,
    EOS_3 = 3,
    EOS_4 = 4,
    EOS_5 = 5,
    EOS_6 = 6,
    EOS_Max = 7,
};
