#pragma once

#include <string>
#include <vector>

// The process entry: loads and starts the engine, then runs the headless server or the desktop.
class Program {
public:
    static int Main(int argc, char** argv);
    // Only an exact "--server" as the first argument selects the server.
    static bool IsServerMode(const std::vector<std::string>& arguments);
};
