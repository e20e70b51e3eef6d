#pragma once
#include <string>
#include <vector>

// What one load run does.
struct LoadOptions {
    std::vector<std::string> servers; // base URLs "http://127.0.0.1:PORT/"; players alternate among them
    int players = 50;
    double rate = 5;      // requests per second per player; 0 = as fast as answered
    double duration = 10; // seconds
    int maxChapter = 50;

    // false with error for a bad command line; help set for --help
    bool Parse(int argc, char** argv, std::string& error, bool& help);
    static const char* Help();
};
