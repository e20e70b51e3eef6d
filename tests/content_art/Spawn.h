#pragma once
#include <string>
#include <vector>

// Runs a program and waits for it.
class Spawn {
public:
    // argv[0] is looked up on PATH when it has no "/". Standard output is discarded; standard
    // error is kept in `stderrText` when given. Returns the exit status, or -1 when the program
    // could not be started or did not exit normally.
    static int Run(const std::vector<std::string>& argv, std::string* stderrText = nullptr);
};
